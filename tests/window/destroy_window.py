"""Destroys a window from another X client, as a tool or a window manager gone wrong can.

    destroy_window.py WINDOW_ID
"""
import sys

from Xlib import display


def main():
    screen = display.Display()
    screen.create_resource_object("window", int(sys.argv[1])).destroy()
    screen.sync()  # a round trip: the window is gone before the connection goes
    screen.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
