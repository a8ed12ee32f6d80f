#!/usr/bin/python3
# Holds a bus name and answers each method call made to it as a hung or foreign program would:
# "silent" never answers, "error" answers with an error, "junk" with a reply of another kind.
# Prints "ready" once it holds the name.
import sys

import dbus
import dbus.lowlevel
import dbus.mainloop.glib
from gi.repository import GLib

mode, name = sys.argv[1], sys.argv[2]
dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
unanswered = []


def on_message(connection, message):
    if not isinstance(message, dbus.lowlevel.MethodCallMessage):
        return dbus.lowlevel.HANDLER_RESULT_NOT_YET_HANDLED
    if mode == "silent":
        unanswered.append(message)
    elif mode == "error":
        connection.send_message(
            dbus.lowlevel.ErrorMessage(message, "org.example.Error.Refused", "not here"))
    else:
        reply = dbus.lowlevel.MethodReturnMessage(message)
        reply.append("junk", 42, signature="si")
        connection.send_message(reply)
    return dbus.lowlevel.HANDLER_RESULT_HANDLED


bus.add_message_filter(on_message)
if bus.request_name(name, dbus.bus.NAME_FLAG_DO_NOT_QUEUE) != dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER:
    sys.exit("the name is held already")
print("ready", flush=True)
GLib.MainLoop().run()
