/*
 * Writes a TBitmap as a 24-bit RGB JPEG at quality 100 with the accurate integer DCT, and makes
 * the screenshot from a region capture set to the primary monitor's rectangle. SaveBitmapAsJpeg
 * opens the file and lets Encode do all libjpeg work behind a setjmp. It then closes the file, and
 * if encoding or closing failed it removes the file and throws with libjpeg's message or a write
 * error.
 */
#include "CaptureScreenToJpeg.h"

#include <csetjmp>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>
#include <unistd.h>

#include "velotap/screen/ScreenCapture.h"

namespace velotap {

namespace {

// libjpeg ends the process on an error unless the error handler leaves by a long jump.
struct TJpegError {
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

void LeaveOnError(j_common_ptr AInfo) {
  // libjpeg passes back the err pointer it was given, which points at Manager, the first member of
  // TJpegError, so the cast reaches Jump and Message.
  auto* error = reinterpret_cast<TJpegError*>(AInfo->err);
  (*AInfo->err->format_message)(AInfo, error->Message);
  std::longjmp(error->Jump, 1);
}

// Everything libjpeg touches lives here, so that no C++ object with a destructor is skipped by the
// long jump.
bool Encode(const TBitmap& ABitmap, FILE* AFile, std::vector<JSAMPLE>& ARow, TJpegError& AError) {
  jpeg_compress_struct info{};
  info.err = jpeg_std_error(&AError.Manager);
  AError.Manager.error_exit = &LeaveOnError;
  // setjmp returns nonzero only when LeaveOnError jumps back; the compressor is then destroyed so
  // its memory is released before false is returned.
  if (setjmp(AError.Jump)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, AFile);
  info.image_width = static_cast<JDIMENSION>(ABitmap.Width);
  info.image_height = static_cast<JDIMENSION>(ABitmap.Height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  info.dct_method = JDCT_ISLOW;
  jpeg_start_compress(&info, TRUE);
  // Each scanline is rebuilt in ARow as R, G, B bytes from the 0x00RRGGBB pixel, so 0x00FF8000
  // becomes 255, 128, 0; ARow must hold Width * 3 samples.
  while (info.next_scanline < info.image_height) {
    const int y = static_cast<int>(info.next_scanline);
    for (int x = 0; x < ABitmap.Width; ++x) {
      const uint32_t pixel = ABitmap.At(x, y);
      ARow[static_cast<size_t>(x) * 3] = static_cast<JSAMPLE>(pixel >> 16);
      ARow[static_cast<size_t>(x) * 3 + 1] = static_cast<JSAMPLE>(pixel >> 8);
      ARow[static_cast<size_t>(x) * 3 + 2] = static_cast<JSAMPLE>(pixel);
    }
    JSAMPROW row = ARow.data();
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

void SaveBitmapAsJpeg(const TBitmap& ABitmap, const std::string& AFileName) {
  if (ABitmap.Width <= 0 || ABitmap.Height <= 0) throw std::runtime_error("SaveBitmapAsJpeg - the picture is empty");
  FILE* file = std::fopen(AFileName.c_str(), "wb");
  if (!file) throw std::runtime_error("SaveBitmapAsJpeg - cannot write " + AFileName);
  // row and error live in this frame, above the setjmp in Encode, so a long jump back into Encode
  // leaves them intact.
  std::vector<JSAMPLE> row(static_cast<size_t>(ABitmap.Width) * 3);
  TJpegError error{};
  const bool encoded = Encode(ABitmap, file, row, error);
  // The file is closed whatever Encode returned; a failed fclose counts as a failure too, since
  // buffered data is written out then.
  const bool closed = std::fclose(file) == 0;
  if (!encoded || !closed) {
    ::unlink(AFileName.c_str());
    throw std::runtime_error("SaveBitmapAsJpeg - " + AFileName + ": " + (encoded ? "the file cannot be written" : error.Message));
  }
}

void CaptureScreenToJpeg(const std::string& AFileName) {
  TScreenCapture capture;
  // A region source set to the primary monitor's rectangle takes only that monitor on a
  // multi-monitor screen; the pointer is drawn in because WithCursor starts true.
  capture.SetScreenSourceType(TScreenSourceType::ssRegion);
  const TMonitorRect primary = PrimaryMonitor(capture.DisplayHandle());
  capture.SetPosition({primary.X, primary.Y});
  capture.SetSize({primary.Width, primary.Height});
  capture.Capture();
  SaveBitmapAsJpeg(capture.Bitmap(), AFileName);
}

}  // namespace velotap
