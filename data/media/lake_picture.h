#pragma once
#include <QImage>

namespace hvx::media {

// Size of the drawing demonstrations' picture: small enough to sit centred on any screen.
constexpr int kLakeWidth = 640;
constexpr int kLakeHeight = 480;

// A lake among hills under an evening sky, with the sun mirrored in the water.
QImage lakePicture();

}  // namespace hvx::media
