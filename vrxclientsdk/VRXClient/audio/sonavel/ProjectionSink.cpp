/*
 * Drives the sound server calls that make the projection sink, fill it and remove it. Each
 * synchronous step hands a stack Reply to a callback, which fills it and signals while the caller
 * Waits on the operation under the connection's lock. Create removes a leftover sink, loads a
 * null-sink module and suspends it. TakeStreams subscribes to stream events and moves the existing
 * streams, and OnEvent moves later ones from the event thread. Follow fills m_origins and stream
 * removal trims it, so Restore can send each stream back before the module is unloaded.
 */
#include "vrxclientsdk/VRXClient/audio/sonavel/ProjectionSink.h"

#include <vector>

namespace sonavel {
namespace {

// The callbacks of the synchronous steps: each fills what it was given and
// wakes the waiting owner.
struct Reply {
    // Kept so that every callback can Signal the owner waiting in Wait.
    PulseConnection* connection;
    bool success = false;
    uint32_t index = PA_INVALID_INDEX;
    std::string text;
    std::vector<pa_sink_input_info> inputs;  // only index and sink are kept
};

void OnSuccess(pa_context*, int success, void* data) {
    auto* r = static_cast<Reply*>(data);
    r->success = success != 0;
    r->connection->Signal();
}

void OnIndex(pa_context*, uint32_t index, void* data) {
    auto* r = static_cast<Reply*>(data);
    r->index = index;
    r->connection->Signal();
}

// Called once per matching sink and then once with eol set; only the eol call signals. success is
// true only when a module owns the sink, and that module's number goes to text for RemoveStale.
void OnSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* data) {
    auto* r = static_cast<Reply*>(data);
    if (eol) {
        r->connection->Signal();
    } else if (info) {
        r->index = info->index;
        r->success = info->owner_module != PA_INVALID_INDEX;
        if (r->success) {
            r->text = std::to_string(info->owner_module);
        }
    }
}

void OnServerInfo(pa_context*, const pa_server_info* info, void* data) {
    auto* r = static_cast<Reply*>(data);
    if (info && info->default_sink_name) {
        r->text = info->default_sink_name;
    }
    r->connection->Signal();
}

// Called per stream and then with eol. Only index and sink are copied out, because the library's
// info is only given to the callback for its duration.
void OnInputList(pa_context*, const pa_sink_input_info* info, int eol, void* data) {
    auto* r = static_cast<Reply*>(data);
    if (eol) {
        r->connection->Signal();
    } else if (info) {
        pa_sink_input_info kept{};
        kept.index = info->index;
        kept.sink = info->sink;
        r->inputs.push_back(kept);
    }
}

}  // namespace

ProjectionSink::~ProjectionSink() {
    Restore();
}

bool ProjectionSink::Create(std::string* why) {
    // Read before the new sink exists, so the check below can tell whether loading it changed the
    // default.
    m_defaultSink = DefaultSinkName();
    if (!RemoveStale()) {
        *why = "a projection sink left behind could not be removed: " + m_connection.LastError();
        return false;
    }
    if (!Load(why)) {
        return false;
    }
    // The sound of the PC's own output keeps playing there: a new sink must
    // not become the default output (the projection's mute is applied to
    // the default one).
    if (!m_defaultSink.empty() && DefaultSinkName() != m_defaultSink) {
        Reply r{&m_connection};
        m_connection.Wait(pa_context_set_default_sink(m_connection.Context(), m_defaultSink.c_str(),
                                                      OnSuccess, &r));
    }
    // Held suspended until its monitor is recorded (TakeStreams): a sink
    // that runs idle renders its first block at its longest latency (2 s
    // with the server's null sink), and the recording would get nothing
    // before that block ends. Resumed, it starts at the recording's latency.
    Suspend(true);
    return true;
}

bool ProjectionSink::TakeStreams(std::string* why) {
    pa_context* c = m_connection.Context();
    Suspend(false);
    // The callback is set before subscribing, so no event after the subscription can go unhandled.
    pa_context_set_subscribe_callback(c, &ProjectionSink::OnEvent, this);
    Reply subscribed{&m_connection};
    if (!m_connection.Wait(
            pa_context_subscribe(c, PA_SUBSCRIPTION_MASK_SINK_INPUT, OnSuccess, &subscribed)) ||
        !subscribed.success) {
        *why = "the sound server does not report new streams: " + m_connection.LastError();
        // Restore unloads the module Create loaded, so this failure leaves no sink behind.
        Restore();
        return false;
    }
    Reply list{&m_connection};
    // The list is taken after subscribing. A stream that is both listed and reported as new is
    // followed twice, and emplace keeps its first origin.
    m_connection.Wait(pa_context_get_sink_input_info_list(c, OnInputList, &list));
    for (const pa_sink_input_info& input : list.inputs) {
        Follow(input);
    }
    return true;
}

// True when no sink of this name exists or its module was unloaded. A failed lookup counts as no
// sink unless the connection itself died. A sink found without an owning module cannot be unloaded
// and counts as failure.
bool ProjectionSink::RemoveStale() {
    Reply r{&m_connection};
    if (!m_connection.Wait(
            pa_context_get_sink_info_by_name(m_connection.Context(), kSinkName, OnSinkInfo, &r))) {
        // No such sink: the lookup ends in an error.
        return m_connection.Alive();
    }
    if (!r.success) {
        return r.index == PA_INVALID_INDEX;
    }
    Reply unloaded{&m_connection};
    // text holds the owner_module number that OnSinkInfo wrote.
    const uint32_t module = static_cast<uint32_t>(std::stoul(r.text));
    return m_connection.Wait(
               pa_context_unload_module(m_connection.Context(), module, OnSuccess, &unloaded)) &&
           unloaded.success;
}

bool ProjectionSink::Load(std::string* why) {
    // The same rate, channel count and sample format that MonitorCapture's stream records.
    const std::string args = std::string("sink_name=") + kSinkName +
                             " rate=44100 channels=2 format=s16le"
                             " sink_properties=device.description=Audio-projection";
    Reply r{&m_connection};
    if (!m_connection.Wait(pa_context_load_module(m_connection.Context(), "module-null-sink",
                                                  args.c_str(), OnIndex, &r)) ||
        r.index == PA_INVALID_INDEX) {
        *why = "the sound server did not make the projection sink: " + m_connection.LastError();
        return false;
    }
    // Stored before the lookup, so that the Restore below can unload the module if the sink never
    // appears.
    m_module = r.index;
    m_sink = SinkIndexByName(kSinkName);
    if (m_sink == PA_INVALID_INDEX) {
        *why = "the projection sink did not appear";
        Restore();
        return false;
    }
    return true;
}

// The result is not checked, and Create and TakeStreams go on either way.
void ProjectionSink::Suspend(bool suspend) {
    Reply r{&m_connection};
    m_connection.Wait(pa_context_suspend_sink_by_index(m_connection.Context(), m_sink,
                                                       suspend ? 1 : 0, OnSuccess, &r));
}

// PA_INVALID_INDEX when the lookup fails or reports no sink.
uint32_t ProjectionSink::SinkIndexByName(const std::string& name) {
    Reply r{&m_connection};
    if (!m_connection.Wait(pa_context_get_sink_info_by_name(m_connection.Context(), name.c_str(),
                                                            OnSinkInfo, &r))) {
        return PA_INVALID_INDEX;
    }
    return r.index;
}

// Empty when the request fails or the server names no default sink.
std::string ProjectionSink::DefaultSinkName() {
    Reply r{&m_connection};
    m_connection.Wait(pa_context_get_server_info(m_connection.Context(), OnServerInfo, &r));
    return r.text;
}

// Skips streams already on the projection sink, so the sink itself is never stored as an origin.
void ProjectionSink::Follow(const pa_sink_input_info& input) {
    if (m_sink == PA_INVALID_INDEX || input.sink == m_sink) {
        return;
    }
    m_origins.emplace(input.index, input.sink);
    // Not waited for: it may run on the event thread. A stream that refuses
    // to move keeps playing where it is.
    if (pa_operation* op = pa_context_move_sink_input_by_index(m_connection.Context(), input.index,
                                                               m_sink, nullptr, nullptr)) {
        pa_operation_unref(op);
    }
}

void ProjectionSink::OnEvent(pa_context* context, pa_subscription_event_type_t type, uint32_t index,
                             void* self) {
    // Facility and event kind share one value and the masks separate them; only sink-input events
    // are handled.
    if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK_INPUT) {
        return;
    }
    auto* sink = static_cast<ProjectionSink*>(self);
    switch (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) {
        case PA_SUBSCRIPTION_EVENT_NEW:
            // A NEW event carries only the index, so the stream's details are fetched before
            // Follow. The operation is released at once, and OnNewInput does the work when the
            // reply comes.
            if (pa_operation* op =
                    pa_context_get_sink_input_info(context, index, &OnNewInput, self)) {
                pa_operation_unref(op);
            }
            break;
        case PA_SUBSCRIPTION_EVENT_REMOVE:
            // A stream that ended needs no return, so its origin is forgotten.
            sink->m_origins.erase(index);
            break;
        default:
            break;
    }
}

void ProjectionSink::OnNewInput(pa_context*, const pa_sink_input_info* info, int eol, void* self) {
    if (!eol && info) {
        static_cast<ProjectionSink*>(self)->Follow(*info);
    }
}

// Does nothing until a module is loaded. It ends by resetting the state, so a second call or the
// destructor does nothing.
void ProjectionSink::Restore() {
    if (m_module == PA_INVALID_INDEX) {
        return;
    }
    pa_context* c = m_connection.Context();
    if (m_connection.Alive()) {
        // Unsubscribing first stops OnEvent from moving new streams onto the sink while the others
        // are moved off it.
        pa_context_set_subscribe_callback(c, nullptr, nullptr);
        Reply quiet{&m_connection};
        m_connection.Wait(pa_context_subscribe(c, PA_SUBSCRIPTION_MASK_NULL, OnSuccess, &quiet));
        // A stream whose output went away meanwhile goes to the default
        // output of now (the user may have chosen another), else of the start.
        const std::string now = DefaultSinkName();
        // Example: if the user switched the default to headphones during projection, a stream
        // whose first output was unplugged goes to the headphones. If the current default is
        // unknown or is the projection sink itself, the default from the start is used instead.
        uint32_t fallback =
            now.empty() || now == kSinkName ? PA_INVALID_INDEX : SinkIndexByName(now);
        if (fallback == PA_INVALID_INDEX) {
            fallback = SinkIndexByName(m_defaultSink);
        }
        Reply list{&m_connection};
        m_connection.Wait(pa_context_get_sink_input_info_list(c, OnInputList, &list));
        for (const pa_sink_input_info& input : list.inputs) {
            // Only streams still on the projection sink are moved, so ones the user moved
            // elsewhere stay there.
            if (input.sink != m_sink) {
                continue;
            }
            const auto origin = m_origins.find(input.index);
            // A stream with no recorded origin, such as one started directly on the projection
            // sink, goes to the fallback.
            uint32_t target = origin != m_origins.end() ? origin->second : fallback;
            Reply moved{&m_connection};
            if (target == PA_INVALID_INDEX ||
                !m_connection.Wait(pa_context_move_sink_input_by_index(c, input.index, target,
                                                                       OnSuccess, &moved)) ||
                !moved.success) {
                // Its sink is gone: the default output takes it.
                if (fallback != PA_INVALID_INDEX && fallback != target) {
                    Reply again{&m_connection};
                    m_connection.Wait(pa_context_move_sink_input_by_index(c, input.index, fallback,
                                                                          OnSuccess, &again));
                }
            }
        }
        Reply unloaded{&m_connection};
        m_connection.Wait(pa_context_unload_module(c, m_module, OnSuccess, &unloaded));
    }
    // Cleared even when the connection died, so the object returns to its unloaded state either
    // way.
    m_origins.clear();
    m_module = PA_INVALID_INDEX;
    m_sink = PA_INVALID_INDEX;
}

}  // namespace sonavel
