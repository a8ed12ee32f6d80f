"""Prints the accessibility events that reach the AT-SPI bus, as a screen reader would receive
them, one JSON object a line: the event's type, the application, and the source's name, role
and description. Prints {"ready": true} once it listens, and ends after the given seconds."""
import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402


def tell(event):
    record = {"type": event.type}
    source = event.source
    try:
        if source is not None:
            record["name"] = source.get_name()
            record["role"] = source.get_role_name()
            record["description"] = source.get_description()
            record["app"] = source.get_application().get_name()
    except GLib.Error as error:
        record["error"] = str(error)
    print(json.dumps(record, ensure_ascii=False), flush=True)


listener = Atspi.EventListener.new(tell)
for kind in ("object:", "window:", "focus:"):
    listener.register(kind)
print('{"ready": true}', flush=True)
GLib.timeout_add(int(float(sys.argv[1]) * 1000), Atspi.event_quit)
Atspi.event_main()
