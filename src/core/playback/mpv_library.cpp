/*
 * Defines libmpv's C functions under their own names, so callers compile against the usual headers
 * while the real library is loaded at run time. Each wrapper looks its function up on its first
 * call, through one shared library object, keeps the pointer in a local static and forwards its
 * arguments unchanged. A null result is kept too, so that wrapper stays on its fallback until the
 * program ends. Functions that return a status then give a negative code, which the callers' usual
 * checks catch.
 */
#include "core/playback/mpv_library.h"

#include "core/base/library_on_first_use.h"

#include <mpv/client.h>
#include <mpv/render.h>

#include <string>
#include <thread>

namespace {

// The header's version keeps the major part above the low 16 bits: 0x20003 >> 16 is 2, which gives
// libmpv.so.2.
LibraryOnFirstUse& library()
{
    // The soname's major version is the client API's major version. Never destroyed: the preload
    // thread may still be opening it as the program ends.
    static LibraryOnFirstUse& mpv = *new LibraryOnFirstUse("libmpv.so." + std::to_string(MPV_CLIENT_API_VERSION >> 16));
    return mpv;
}

} // namespace

// Each call resolves its function once; a player cannot exist without the library, so the
// fallbacks are only reached by calls that have no player either.
#define VELDMARK_MPV_FUNCTION(name) static auto* const function = library().resolve<decltype(::name)>(#name)

void preloadMpvLibrary()
{
    // Detached because destroying a std::thread that is still joinable would terminate the
    // program.
    std::thread([] { library().handle(); }).detach();
}

extern "C" {

const char* mpv_error_string(int error)
{
    VELDMARK_MPV_FUNCTION(mpv_error_string);
    return function ? function(error) : "libmpv could not be loaded";
}

// Strings allocated by libmpv must be released here, not with free(), because they come from its
// own allocator.
void mpv_free(void* data)
{
    VELDMARK_MPV_FUNCTION(mpv_free);
    if (function)
        function(data);
}

mpv_handle* mpv_create(void)
{
    VELDMARK_MPV_FUNCTION(mpv_create);
    // The player's constructor turns this null into a PlaybackError before it makes any other call
    // on the handle.
    return function ? function() : nullptr;
}

int mpv_initialize(mpv_handle* ctx)
{
    VELDMARK_MPV_FUNCTION(mpv_initialize);
    return function ? function(ctx) : MPV_ERROR_UNINITIALIZED;
}

void mpv_terminate_destroy(mpv_handle* ctx)
{
    // dispose runs this on a worker thread; the static is still set up only once if two threads
    // arrive together.
    VELDMARK_MPV_FUNCTION(mpv_terminate_destroy);
    if (function)
        function(ctx);
}

int64_t mpv_get_time_us(mpv_handle* ctx)
{
    VELDMARK_MPV_FUNCTION(mpv_get_time_us);
    return function ? function(ctx) : 0;
}

int mpv_set_option_string(mpv_handle* ctx, const char* name, const char* data)
{
    VELDMARK_MPV_FUNCTION(mpv_set_option_string);
    return function ? function(ctx, name, data) : MPV_ERROR_UNINITIALIZED;
}

int mpv_command(mpv_handle* ctx, const char** args)
{
    VELDMARK_MPV_FUNCTION(mpv_command);
    return function ? function(ctx, args) : MPV_ERROR_UNINITIALIZED;
}

int mpv_command_async(mpv_handle* ctx, uint64_t reply_userdata, const char** args)
{
    VELDMARK_MPV_FUNCTION(mpv_command_async);
    // No reply event follows a negative status, so the caller has to finish the request itself, as
    // command() does.
    return function ? function(ctx, reply_userdata, args) : MPV_ERROR_UNINITIALIZED;
}

int mpv_set_property(mpv_handle* ctx, const char* name, mpv_format format, void* data)
{
    VELDMARK_MPV_FUNCTION(mpv_set_property);
    return function ? function(ctx, name, format, data) : MPV_ERROR_UNINITIALIZED;
}

int mpv_set_property_string(mpv_handle* ctx, const char* name, const char* data)
{
    VELDMARK_MPV_FUNCTION(mpv_set_property_string);
    return function ? function(ctx, name, data) : MPV_ERROR_UNINITIALIZED;
}

int mpv_set_property_async(mpv_handle* ctx, uint64_t reply_userdata, const char* name, mpv_format format, void* data)
{
    VELDMARK_MPV_FUNCTION(mpv_set_property_async);
    return function ? function(ctx, reply_userdata, name, format, data) : MPV_ERROR_UNINITIALIZED;
}

int mpv_get_property(mpv_handle* ctx, const char* name, mpv_format format, void* data)
{
    VELDMARK_MPV_FUNCTION(mpv_get_property);
    // The fallback leaves *data unwritten, so the status must be checked before the value is used.
    return function ? function(ctx, name, format, data) : MPV_ERROR_UNINITIALIZED;
}

char* mpv_get_property_string(mpv_handle* ctx, const char* name)
{
    VELDMARK_MPV_FUNCTION(mpv_get_property_string);
    return function ? function(ctx, name) : nullptr;
}

int mpv_observe_property(mpv_handle* mpv, uint64_t reply_userdata, const char* name, mpv_format format)
{
    VELDMARK_MPV_FUNCTION(mpv_observe_property);
    return function ? function(mpv, reply_userdata, name, format) : MPV_ERROR_UNINITIALIZED;
}

int mpv_request_log_messages(mpv_handle* ctx, const char* min_level)
{
    VELDMARK_MPV_FUNCTION(mpv_request_log_messages);
    return function ? function(ctx, min_level) : MPV_ERROR_UNINITIALIZED;
}

mpv_event* mpv_wait_event(mpv_handle* ctx, double timeout)
{
    VELDMARK_MPV_FUNCTION(mpv_wait_event);
    if (function)
        return function(ctx, timeout);
    // Callers read event_id without a null check. A zeroed event is MPV_EVENT_NONE, which ends
    // drainEvents' loop; it comes back at once, whatever the timeout.
    static mpv_event none{};
    return &none;
}

void mpv_set_wakeup_callback(mpv_handle* ctx, void (*cb)(void* d), void* d)
{
    VELDMARK_MPV_FUNCTION(mpv_set_wakeup_callback);
    if (function)
        function(ctx, cb, d);
}

int mpv_render_context_create(mpv_render_context** res, mpv_handle* mpv, mpv_render_param* params)
{
    VELDMARK_MPV_FUNCTION(mpv_render_context_create);
    // On the fallback *res is not set, so only a status of zero or more makes it usable.
    return function ? function(res, mpv, params) : MPV_ERROR_UNINITIALIZED;
}

int mpv_render_context_get_info(mpv_render_context* ctx, mpv_render_param param)
{
    VELDMARK_MPV_FUNCTION(mpv_render_context_get_info);
    return function ? function(ctx, param) : MPV_ERROR_UNINITIALIZED;
}

void mpv_render_context_set_update_callback(mpv_render_context* ctx, mpv_render_update_fn callback, void* callback_ctx)
{
    VELDMARK_MPV_FUNCTION(mpv_render_context_set_update_callback);
    if (function)
        function(ctx, callback, callback_ctx);
}

uint64_t mpv_render_context_update(mpv_render_context* ctx)
{
    VELDMARK_MPV_FUNCTION(mpv_render_context_update);
    // Zero has no update flag set, so the caller sees no new frame to draw.
    return function ? function(ctx) : 0;
}

int mpv_render_context_render(mpv_render_context* ctx, mpv_render_param* params)
{
    VELDMARK_MPV_FUNCTION(mpv_render_context_render);
    return function ? function(ctx, params) : MPV_ERROR_UNINITIALIZED;
}

// libmpv requires the render context to be freed before the player it belongs to is destroyed.
void mpv_render_context_free(mpv_render_context* ctx)
{
    VELDMARK_MPV_FUNCTION(mpv_render_context_free);
    if (function)
        function(ctx);
}

} // extern "C"
