#!/usr/bin/python3
"""The same frame analysis as a Python + SciPy process, for the benchmark of
large schemes: reads a .RMA file (its first load case block: nodes, bars
with their hinges, support records, materials and the loads of every case),
assembles the plane-frame stiffness with NumPy, factors it once with SciPy's
sparse LU (SuperLU) and solves every load case; prints the largest
displacement of each case.
    python3 bench/scipy_frame.py FRAME.RMA"""
import sys

import numpy as np
import scipy.sparse as sp
import scipy.sparse.linalg as spl


def main(path):
    lines = open(path, "rb").read().decode("cp866").split("\r\n")
    nodes, elements, supports, cases, materials = (int(v) for v in lines[2].split()[:5])
    at = 3
    blocks = []
    for _ in range(max(cases, 1)):
        at += 1
        node_rows = [lines[at + k].split() for k in range(nodes)]
        at += nodes + 1
        element_rows = [lines[at + k].split() for k in range(elements)]
        at += elements + 1
        support_rows = [lines[at + k].split() for k in range(supports)]
        at += supports
        blocks.append((node_rows, element_rows, support_rows))
    at += 1
    modulus = np.array([float(lines[at + k].split()[1]) for k in range(materials)])

    node_rows, element_rows, support_rows = blocks[0]
    xy = np.array([[float(r[1]), float(r[2])] for r in node_rows])
    e = np.array([[int(r[1]), int(r[2]), int(r[8])] for r in element_rows])
    area = np.array([float(r[3]) for r in element_rows])
    inertia = np.array([float(r[4]) for r in element_rows])
    i, j = np.abs(e[:, 0]) - 1, np.abs(e[:, 1]) - 1
    h1, h2 = e[:, 0] < 0, e[:, 1] < 0
    E = modulus[np.maximum(e[:, 2], 1) - 1]
    d = xy[j] - xy[i]
    L = np.hypot(d[:, 0], d[:, 1])
    c, s = d[:, 0] / L, d[:, 1] / L
    m = len(L)
    k = np.zeros((m, 6, 6))
    ea, ei = E * area / L, E * inertia
    k[:, 0, 0] = k[:, 3, 3] = ea
    k[:, 0, 3] = k[:, 3, 0] = -ea
    a1, a2, a3, a4 = 12 * ei / L**3, 6 * ei / L**2, 4 * ei / L, 2 * ei / L
    k[:, 1, 1] = k[:, 4, 4] = a1
    k[:, 1, 4] = k[:, 4, 1] = -a1
    for p, q in ((1, 2), (2, 1), (1, 5), (5, 1)):
        k[:, p, q] = a2
    for p, q in ((4, 2), (2, 4), (4, 5), (5, 4)):
        k[:, p, q] = -a2
    k[:, 2, 2] = k[:, 5, 5] = a3
    k[:, 2, 5] = k[:, 5, 2] = a4
    for hinged, h in ((h1, 2), (h2, 5)):
        sel = hinged & (k[:, h, h] != 0)
        kh = k[sel]
        kh = kh - np.einsum("ei,ej->eij", kh[:, :, h], kh[:, h, :]) / kh[:, h, h][:, None, None]
        kh[:, h, :] = 0
        kh[:, :, h] = 0
        k[sel] = kh
    t = np.zeros((m, 6, 6))
    for b in (0, 3):
        t[:, b, b] = t[:, b + 1, b + 1] = c
        t[:, b, b + 1] = s
        t[:, b + 1, b] = -s
        t[:, b + 2, b + 2] = 1
    g = np.einsum("epi,epq,eqj->eij", t, k, t)
    eq = np.stack([3 * i, 3 * i + 1, 3 * i + 2, 3 * j, 3 * j + 1, 3 * j + 2], axis=1)
    n = 3 * nodes
    rows = np.repeat(eq, 6, axis=1).ravel()
    cols = np.tile(eq, (1, 6)).ravel()
    K = sp.csc_matrix((g.ravel(), (rows, cols)), shape=(n, n))
    held = np.zeros(n, dtype=bool)
    dof = np.array([3 * int(r[1]) + int(r[2]) - 4 for r in support_rows])
    held[dof] = True
    free = np.flatnonzero(~held)
    Kff = K[free][:, free].tocsc()
    Kfh = K[free][:, dof]
    lu = spl.splu(Kff)
    for node_rows, _, support_rows in blocks:
        f = np.array([[float(r[3]), float(r[4]), float(r[5])] for r in node_rows]).ravel()
        uh = np.array([float(r[3]) for r in support_rows])
        u = np.zeros(n)
        u[dof] = uh
        u[free] = lu.solve(f[free] - Kfh @ uh)
        print(f"{np.abs(u).max():.6g}")


if __name__ == "__main__":
    main(sys.argv[1])
