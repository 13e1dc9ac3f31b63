#pragma once

// The question's screenshot: the primary monitor with the mouse pointer, as a JPEG file of the best
// quality (quality 100, the accurate DCT, 24-bit colour).
// Threading: any one thread at a time per call; each call opens its own display connection.

#include <string>

#include "velotap/screen/Bitmap.h"

namespace velotap {

// Throws std::runtime_error when the screen cannot be read or the file cannot be written; a failed
// write leaves no file behind.
void CaptureScreenToJpeg(const std::string& AFileName);

// Writes the bitmap as a JPEG file with those settings; throws std::runtime_error.
void SaveBitmapAsJpeg(const TBitmap& ABitmap, const std::string& AFileName);

}  // namespace velotap
