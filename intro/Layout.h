// The intro's window and the screen layout its layers share, in pixels from the top-left
// corner of the client area.
#pragma once

constexpr const char* IntroTitle = "Vexmoor - Quillarion";
constexpr int ClientWidth = 800;
constexpr int ClientHeight = 600;

// The logo ends just above the 3D band, whose top edge carries the upper bar line; the lower
// bar line lies BandBottomMargin above the bottom edge.
constexpr int BandTop = 220;
constexpr int BandBottomMargin = 50;
