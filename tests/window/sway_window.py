"""Where sway shows a client's window: prints its content as grim's geometry, "X,Y WxH".

    sway_window.py SWAYSOCK PID

Exit 1 while sway has no window of that process.
"""
import json
import subprocess
import sys


def find(node, pid):
    if node.get("pid") == pid:
        return node
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        found = find(child, pid)
        if found:
            return found
    return None


def main():
    result = subprocess.run(["swaymsg", "-s", sys.argv[1], "-t", "get_tree"],
                            capture_output=True)
    if result.returncode != 0:
        return 1
    window = find(json.loads(result.stdout), int(sys.argv[2]))
    if window is None or window["window_rect"]["width"] == 0:
        return 1
    outer, inner = window["rect"], window["window_rect"]
    print(f"{outer['x'] + inner['x']},{outer['y'] + inner['y']} "
          f"{inner['width']}x{inner['height']}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
