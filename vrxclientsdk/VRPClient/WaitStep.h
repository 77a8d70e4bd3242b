// The step of the connection core's waits: the network thread's wait for
// bytes, a request's wait for its answer, the port
// connector, the pre-buffer wait and the socket waits each look at their
// connection, deadline or stop flag at least this often.
#pragma once

inline constexpr int kWaitStepMs = 30;
