// Support reactions and element end forces from the solved displacements.
#pragma once

// supportReaction of every record: the row sum of its saved reaction row
// times the displacements (a load at the same node and direction included).
void computeReactions();

// N, Q and the mid-span moment M of element e.
void computeElementForces(int e);

// End moments M1 = M - Q·L/2 and M2 = M + Q·L/2 of element e from its stored
// results (0 for a zero-length element).
void elementEndMoments(int e, float& m1, float& m2);
