#pragma once

// The screen-stream compressor's C interface. A handle captures one rectangle of the X display
// ($DISPLAY): prepareTessel sets its size, each executeTessel captures it at (left, top) and lays out
// one batch of frames holding only the tiles that changed since the previous batch (all of them in
// the first batch after prepareTessel); getDeskFrame hands them out one by one, each valid until the
// next call, and returns null once the batch is finished.
// Threading: a handle belongs to the thread that uses it; different handles are independent.

#ifdef __cplusplus
extern "C" {
#endif

typedef void* TTesselHandle;

TTesselHandle createTessel(void);
void releaseTessel(TTesselHandle AHandle);
void prepareTessel(TTesselHandle AHandle, int AWidth, int AHeight);
void executeTessel(TTesselHandle AHandle, int ALeft, int ATop);
// The next frame of the batch (a TFrameBase header and its data), or null.
void* getDeskFrame(TTesselHandle AHandle);
// 0 is the best picture; each step up trades picture quality for fewer bytes.
void setSpeed(TTesselHandle AHandle, int ASpeed);

#ifdef __cplusplus
}
#endif
