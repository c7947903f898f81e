"""Asks a window to close as a window manager's close button does: a WM_DELETE_WINDOW message.

    close_window.py WINDOW_ID
"""
import sys

from Xlib import X, display, protocol


def main():
    screen = display.Display()
    window = screen.create_resource_object("window", int(sys.argv[1]))
    protocols = screen.intern_atom("WM_PROTOCOLS")
    delete = screen.intern_atom("WM_DELETE_WINDOW")
    message = protocol.event.ClientMessage(window=window, client_type=protocols,
                                           data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(message, event_mask=X.NoEventMask)
    screen.sync()  # a round trip: the message is in the server before the connection goes
    screen.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
