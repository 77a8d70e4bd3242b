// The output the PC's sound goes to while it is projected: a null sink of the
// module's own ("pemu_audio_projection"). Every stream that plays (and every
// one that starts meanwhile) is moved there, so the speakers stay quiet while
// the sink's monitor holds all the sound; the real output's mute then does not
// touch what is sent. Restore moves each stream back to the output it played
// on (to the default output when that one is gone) and removes the sink.
//
// A sink left behind by a process that ended without Restore is removed
// before a new one is made.
//
// THREADING: the owner's thread with the connection's lock held; the
// follow-up of new streams runs on the connection's event thread.
#pragma once

#include <pulse/introspect.h>
#include <pulse/subscribe.h>

#include <cstdint>
#include <map>
#include <string>

#include "vrxclientsdk/VRXClient/audio/sonavel/PulseConnection.h"

namespace sonavel {

class ProjectionSink {
public:
    static constexpr char kSinkName[] = "pemu_audio_projection";

    explicit ProjectionSink(PulseConnection& connection) : m_connection(connection) {}
    // Restores when Create succeeded and Restore was not called.
    ~ProjectionSink();
    ProjectionSink(const ProjectionSink&) = delete;
    ProjectionSink& operator=(const ProjectionSink&) = delete;

    // Makes the sink, suspended; false (the reason in *why) when the server
    // refuses.
    bool Create(std::string* why);
    // Resumes the sink and moves the playing streams to it, and every stream
    // that starts from now on; false (the reason in *why) when the server
    // refuses. Its monitor should be recorded by then, so that the sink
    // starts at the recording's short latency.
    bool TakeStreams(std::string* why);
    // The source that holds everything played.
    std::string MonitorName() const { return std::string(kSinkName) + ".monitor"; }
    // Moves the streams back and removes the sink.
    void Restore();

private:
    bool RemoveStale();
    bool Load(std::string* why);
    void Suspend(bool suspend);
    uint32_t SinkIndexByName(const std::string& name);
    std::string DefaultSinkName();
    void Follow(const pa_sink_input_info& input);
    static void OnEvent(pa_context* context, pa_subscription_event_type_t type, uint32_t index,
                        void* self);
    static void OnNewInput(pa_context* context, const pa_sink_input_info* info, int eol,
                           void* self);

    PulseConnection& m_connection;
    uint32_t m_module = PA_INVALID_INDEX;
    uint32_t m_sink = PA_INVALID_INDEX;
    std::string m_defaultSink;
    // The streams moved here, with the sink each played on before.
    std::map<uint32_t, uint32_t> m_origins;
};

}  // namespace sonavel
