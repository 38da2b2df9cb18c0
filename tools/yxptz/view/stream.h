// SPDX-FileCopyrightText: The libyxptz authors
//
// SPDX-License-Identifier: MIT

// A connection's streams as libsoup sees them: the socket's output as it is,
// and its input through the connection's own reader, which sees every byte
// that a request brings and the client's end, and may hold them back.
#ifndef YXPTZ_VIEW_STREAM_H
#define YXPTZ_VIEW_STREAM_H

#include <gio/gio.h>

namespace yxptz::view
{

class StreamOwner
{
  public:
    // Reads at most count bytes from the socket's input, as
    // g_pollable_stream_read() does.
    virtual gssize read(GInputStream *input, void *buffer, gsize count, bool blocking,
                        GCancellable *cancellable, GError **error) = 0;
    // The stream was closed, and the socket with it.
    virtual void closed() = 0;
    // The last reference to the stream is gone.
    virtual void released() = 0;

  protected:
    ~StreamOwner() = default;
};

// A stream over base, a socket's connection, whose reads go through owner.
GIOStream *owned_stream_new(GIOStream *base, StreamOwner *owner);

// Reads go straight to the socket from now on, and owner hears nothing more.
void owned_stream_forget_owner(GIOStream *stream);

} // namespace yxptz::view

#endif
