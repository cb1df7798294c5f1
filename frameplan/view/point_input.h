// Point input: the one routine through which a point is obtained from the
// user. It shows the key help, runs the cursor (GetPoint) and turns the key
// that ended it into a point: the cursor position, the nearest grid node,
// typed coordinates or a typed offset from the previous point.
#pragma once

#include <cstdint>
#include <string>

struct PointXYZ {
  float X, Y, Z;
};
struct OffsetXYZ {
  float DX, DY, DZ;
};

// The last point delivered with status 0; origin of the offset keys D and O.
extern PointXYZ PreviousPoint;
// The values last typed at "X=", "Y=", "Z="; offered again next time.
extern PointXYZ TypedPoint;
// The values last typed at "DX=", "DY=", "DZ="; D sets DZ to 0.
extern OffsetXYZ TypedOffset;

// PointInput status values.
inline constexpr int32_t PointCancelled = -2;  // Esc or '['
inline constexpr int32_t PointFinished = -1;   // Enter or ']', or a key that gave no point
inline constexpr int32_t PointGiven = 0;       // a point was produced

// The key help PointInput writes on status lines 1 and 2 (CP866). It names
// the keys that give something at the prompt: by default those PointInput
// turns into a point; a caller that acts on other keys itself (a node
// nearest the cursor, say) sets the help for its prompt, and
// ResetPointHelp gives the default back.
extern std::string PointHelp[2];
void ResetPointHelp();

// Module start: all three records to zero, the default key help.
void InitPointInput();

// key: in/out, on return the key that ended the cursor (folded to the Latin
// capital). X, Y, Z: on return the point, or for status -1 and -2 the
// cursor position. status: -2, -1 or 0 as above.
void PointInput(uint8_t& key, float& X, float& Y, float& Z, int32_t& status);
