// Delivery through GDBus: one synchronous Notify call on the session bus.
#include <gio/gio.h>

#include <cstdlib>
#include <filesystem>

#include "pp/notify/notify.h"

namespace pp::notify {
namespace {

/// True when a session bus can be reached without starting one: GIO would otherwise try to
/// autolaunch a bus on X11, which leaves a stray daemon behind.
bool HasSessionBus() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // An address in the environment is taken as it is; whether a bus answers there shows only when
  // connecting.
  if (address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  // Falls back to the usual per-user socket. The error_code overload makes a failed lookup count
  // as no bus instead of throwing.
  return runtime && *runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec);
}

}  // namespace

DeliveryResult Deliver(const Notification& notification) {
  DeliveryResult result;
  if (!HasSessionBus()) {
    result.error = "no D-Bus session bus (DBUS_SESSION_BUS_ADDRESS is unset and there is no user bus)";
    return result;
  }
  GError* err = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &err);
  if (!bus) {
    result.error = std::string("cannot connect to the D-Bus session bus: ") + (err ? err->message : "unknown");
    if (err) g_error_free(err);
    return result;
  }
  // The large icon wins when its id is set; the result may still be an empty path, and then no
  // image hint is sent.
  const std::string icon = IconFile(notification.largeIcon.empty() ? notification.smallIcon : notification.largeIcon).string();
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  if (!icon.empty()) g_variant_builder_add(&hints, "{sv}", "image-path", g_variant_new_string(icon.c_str()));
  // Urgency 1 is the normal level in the notification specification; it must be a byte variant.
  g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(1));
  g_variant_builder_add(&hints, "{sv}", "category", g_variant_new_string("x-pebble-pals.reminder"));
  // kAppName is a string_view, while GVariant needs a null-terminated string, hence the copy.
  const std::string appName(kAppName);
  // g_variant_new consumes both builders, so they need no clearing afterwards. The 0 asks for a
  // new notification rather than replacing one, -1 leaves the display time to the service, and
  // 5000 is the call timeout in milliseconds.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
      "Notify",
      g_variant_new("(susssasa{sv}i)", appName.c_str(), 0u, icon.c_str(), notification.title.c_str(),
                    notification.text.c_str(), &actions, &hints, -1),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &err);
  if (reply) {
    g_variant_get(reply, "(u)", &result.serverId);
    g_variant_unref(reply);
    result.delivered = true;
  } else {
    result.error = std::string("no notification service answered on the session bus: ") +
                   (err ? err->message : "unknown");
    if (err) g_error_free(err);
  }
  // Releases only the reference obtained here, as GIO shares the session connection.
  g_object_unref(bus);
  return result;
}

}  // namespace pp::notify
