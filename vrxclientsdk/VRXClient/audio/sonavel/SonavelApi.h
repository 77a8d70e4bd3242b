// The entry points of the audio-projection module "Sonavel" (libSonavel.so),
// as the client adapter resolves them by name. C linkage, so that the names in
// the module are exactly these.
//
// The module captures what the PC plays and streams it over TCP to a
// receiver in packets of its own format (AudioPacket.h). One stream at a time
// per process; every entry may be called from any thread.
#pragma once

extern "C" {
// Connects to `address` (dotted IPv4) on `port` and streams there. `rate`,
// `channels` and `bits` must be 44100, 2 and 16. `bufferBytes` bounds the
// sound held unsent when the receiver reads slower than the PC plays (the
// oldest goes first). A stream already running is stopped first. Returns 0
// when the stream runs, else a negative SonavelError (the module logs why).
using StartSonavelFn = int (*)(const char* address, int port, int rate, int channels, int bits,
                               int bufferBytes);
// As StartSonavel over a connected TCP socket the receiver opened. The module
// owns the socket from the call on (also when it fails) and closes it when
// the stream ends.
using StartSonavelSFn = int (*)(int socket, int rate, int channels, int bits, int bufferBytes);
// Stops the stream and waits until its threads, its socket and its sound
// server connection are gone; the PC's streams play where they did before.
// Nothing happens when none runs.
using StopSonavelFn = void (*)();
// The monotonic time in milliseconds (CLOCK_MONOTONIC) of the picture stream's
// first captured frame: each packet says how long after it its sound was
// captured. 0 forgets it.
using SetVideoStartTimeFn = void (*)(long firstCaptureTime);
// Receives one line of the module's log: its level (SonavelLogLevel) and the
// text, on the thread that logs.
using SonavelLogFn = void (*)(void* context, int level, const char* line);
// Optional: sends the module's log lines to `log` with `context` (null: to
// standard error). When it returns, no line goes to the one before any more.
using SetSonavelLogFn = void (*)(SonavelLogFn log, void* context);
}

constexpr char kSonavelModuleName[] = "Sonavel";
constexpr char kStartSonavelEntry[] = "StartSonavel";
constexpr char kStartSonavelSEntry[] = "StartSonavelS";
constexpr char kStopSonavelEntry[] = "StopSonavel";
constexpr char kSetVideoStartTimeEntry[] = "SetVideoStartTime";
constexpr char kSetSonavelLogEntry[] = "SetSonavelLog";

enum SonavelLogLevel : int { kSonavelLogError = 0, kSonavelLogWarning = 1, kSonavelLogInfo = 2 };

// What a start returns when the stream cannot run.
enum SonavelError : int {
    kSonavelOk = 0,
    kSonavelBadFormat = -1,      // not 44100 Hz, 2 channels, 16 bits
    kSonavelBadArgument = -2,    // no address, a port out of range, no socket
    kSonavelNoSoundServer = -3,  // no sound server to capture from
    kSonavelCaptureFailed = -4,  // the sound server refused the capture
    kSonavelConnectFailed = -5,  // the receiver could not be reached
    kSonavelNoResources = -6,    // a thread could not be started
};
