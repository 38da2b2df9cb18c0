// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

#include "stream.h"

namespace yxptz::view
{
namespace
{

// --- the input: the socket's own, read through the owner ----------------------

struct OwnedInput {
    // The parent instance has to come first, since GObject treats a pointer to the object as a
    // pointer to its parent type.
    GInputStream parent;
    GInputStream *base; // the socket's input
    StreamOwner *owner; // nullptr once forgotten
};

struct OwnedInputClass {
    GInputStreamClass parent;
};

GType owned_input_get_type();
// Declared ahead because the type macro below refers to it.
void owned_input_pollable_init(GPollableInputStreamInterface *iface);

G_DEFINE_TYPE_WITH_CODE(OwnedInput, owned_input, G_TYPE_INPUT_STREAM,
                        G_IMPLEMENT_INTERFACE(G_TYPE_POLLABLE_INPUT_STREAM,
                                              owned_input_pollable_init))

OwnedInput *as_input(gpointer object)
{
    return G_TYPE_CHECK_INSTANCE_CAST(object, owned_input_get_type(), OwnedInput);
}

// Blocking and non-blocking reads meet here, so the owner gets both kinds. Its result and error go
// back unchanged; once it is forgotten, the socket is read directly with the same arguments.
gssize input_read(OwnedInput *self, void *buffer, gsize count, bool blocking,
                  GCancellable *cancellable, GError **error)
{
    if (self->owner)
        return self->owner->read(self->base, buffer, count, blocking, cancellable, error);
    return g_pollable_stream_read(self->base, buffer, count, blocking, cancellable, error);
}

gssize owned_input_read(GInputStream *stream, void *buffer, gsize count, GCancellable *cancellable,
                        GError **error)
{
    return input_read(as_input(stream), buffer, count, true, cancellable, error);
}

// The interface's method has no cancellable to pass on, hence the null.
gssize owned_input_read_nonblocking(GPollableInputStream *stream, void *buffer, gsize count,
                                    GError **error)
{
    return input_read(as_input(stream), buffer, count, false, nullptr, error);
}

// The socket's input is closed with the socket, by the stream as a whole.
gboolean owned_input_close(GInputStream *, GCancellable *, GError **)
{
    return TRUE;
}

// With TRUE here, GInputStream does its asynchronous reads through create_source and
// read_nonblocking instead of a worker thread, so the owner is called on the reader's own thread.
// The base input must be pollable for this.
gboolean owned_input_can_poll(GPollableInputStream *)
{
    return TRUE;
}

// Readiness is the socket's own; the owner is not asked.
gboolean owned_input_is_readable(GPollableInputStream *stream)
{
    return g_pollable_input_stream_is_readable(G_POLLABLE_INPUT_STREAM(as_input(stream)->base));
}

// The socket's source is wrapped so that the callback is handed this stream, not the base input it
// knows nothing of.
GSource *owned_input_create_source(GPollableInputStream *stream, GCancellable *cancellable)
{
    OwnedInput *self = as_input(stream);
    GSource *child =
        g_pollable_input_stream_create_source(G_POLLABLE_INPUT_STREAM(self->base), cancellable);
    GSource *source = g_pollable_source_new_full(stream, child, cancellable);
    // The wrapping source holds its own reference to the child.
    g_source_unref(child);
    return source;
}

void owned_input_finalize(GObject *object)
{
    g_clear_object(&as_input(object)->base);
    G_OBJECT_CLASS(owned_input_parent_class)->finalize(object);
}

// GObject zeroes a new instance, so the pointers start as null until owned_stream_new() sets them.
void owned_input_init(OwnedInput *) {}

void owned_input_class_init(OwnedInputClass *klass)
{
    G_OBJECT_CLASS(klass)->finalize = owned_input_finalize;
    G_INPUT_STREAM_CLASS(klass)->read_fn = owned_input_read;
    G_INPUT_STREAM_CLASS(klass)->close_fn = owned_input_close;
}

void owned_input_pollable_init(GPollableInputStreamInterface *iface)
{
    iface->can_poll = owned_input_can_poll;
    iface->is_readable = owned_input_is_readable;
    iface->create_source = owned_input_create_source;
    iface->read_nonblocking = owned_input_read_nonblocking;
}

// --- the stream: that input, the socket's output --------------------------------

struct OwnedStream {
    GIOStream parent;
    GIOStream *base;
    // The stream holds the reference to its input, which others may keep alive for longer.
    OwnedInput *input;
    // Not owned, and the same pointer as the input's: the two are set and cleared together.
    StreamOwner *owner;
};

struct OwnedStreamClass {
    GIOStreamClass parent;
};

GType owned_stream_get_type();

G_DEFINE_TYPE(OwnedStream, owned_stream, G_TYPE_IO_STREAM)

OwnedStream *as_stream(gpointer object)
{
    return G_TYPE_CHECK_INSTANCE_CAST(object, owned_stream_get_type(), OwnedStream);
}

GInputStream *owned_stream_get_input(GIOStream *stream)
{
    return G_INPUT_STREAM(as_stream(stream)->input);
}

// Writes go straight to the socket's output and never pass the owner.
GOutputStream *owned_stream_get_output(GIOStream *stream)
{
    return g_io_stream_get_output_stream(as_stream(stream)->base);
}

// The owner is told after the socket's close, and also when that close failed. The result is kept
// in a local, so nothing of the stream is touched after closed() returns.
gboolean owned_stream_close(GIOStream *stream, GCancellable *cancellable, GError **error)
{
    OwnedStream *self = as_stream(stream);
    const gboolean closed = g_io_stream_close(self->base, cancellable, error);
    if (self->owner)
        self->owner->closed();
    return closed;
}

// Closing a socket does not block: done at once on the caller's thread, so
// that the owner hears of it there, not on a thread of GIO's.
void owned_stream_close_async(GIOStream *stream, int priority, GCancellable *cancellable,
                              GAsyncReadyCallback callback, gpointer data)
{
    g_autoptr(GTask) task = g_task_new(stream, cancellable, callback, data);
    g_task_set_priority(task, priority);
    // A plain pointer, because g_task_return_error() takes the error over.
    GError *error = nullptr;
    if (owned_stream_close(stream, cancellable, &error))
        g_task_return_boolean(task, TRUE);
    else
        g_task_return_error(task, error);
}

gboolean owned_stream_close_finish(GIOStream *, GAsyncResult *result, GError **error)
{
    return g_task_propagate_boolean(G_TASK(result), error);
}

// GIOStream closes a stream that is still open in its dispose, before this runs, so base must last
// until here. The owner is copied out first and told last, when both references are dropped and
// the object is no longer used.
void owned_stream_finalize(GObject *object)
{
    OwnedStream *self = as_stream(object);
    StreamOwner *owner = self->owner;
    g_clear_object(&self->input);
    g_clear_object(&self->base);
    G_OBJECT_CLASS(owned_stream_parent_class)->finalize(object);
    if (owner)
        owner->released();
}

void owned_stream_init(OwnedStream *) {}

void owned_stream_class_init(OwnedStreamClass *klass)
{
    G_OBJECT_CLASS(klass)->finalize = owned_stream_finalize;
    GIOStreamClass *io = G_IO_STREAM_CLASS(klass);
    io->get_input_stream = owned_stream_get_input;
    io->get_output_stream = owned_stream_get_output;
    io->close_fn = owned_stream_close;
    io->close_async = owned_stream_close_async;
    io->close_finish = owned_stream_close_finish;
}

} // namespace

// Takes its own references to base and its input; the caller keeps the one it has and owns the
// returned stream. The owner is held as a bare pointer, so it must outlive the stream or be
// forgotten first.
GIOStream *owned_stream_new(GIOStream *base, StreamOwner *owner)
{
    auto *input = as_input(g_object_new(owned_input_get_type(), nullptr));
    input->base = G_INPUT_STREAM(g_object_ref(g_io_stream_get_input_stream(base)));
    input->owner = owner;
    OwnedStream *self = as_stream(g_object_new(owned_stream_get_type(), nullptr));
    self->base = G_IO_STREAM(g_object_ref(base));
    self->input = input;
    self->owner = owner;
    return G_IO_STREAM(self);
}

// Clears both copies: the input's for reads, the stream's for closed() and released(). An owner
// that goes away first has to call this while the stream still exists.
void owned_stream_forget_owner(GIOStream *stream)
{
    OwnedStream *self = as_stream(stream);
    self->owner = nullptr;
    self->input->owner = nullptr;
}

} // namespace yxptz::view
