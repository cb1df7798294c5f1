// Two File-menu items beside the plotter: the report picture of the scheme
// as it is shown (an SVG or PNG file, the same picture as the batch's
// --plot), and the names of the units the scheme is worked in.
#pragma once

void reportPictureStep();
void unitsStep();
