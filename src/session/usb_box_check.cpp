/*
 * Diagnoses the USB box link into one LinkCheckGroup. checkUsbBoxes loads the named D2XX library;
 * only when the load succeeds does checkBoxes list the boxes, count the devices without a readable
 * description and decide whether the link is usable. checkNodes then runs either way and walks
 * sysfs and /dev for devices with a box's USB ids, checking node access and the latency timer.
 * Every finding is added as a pass, or as a fail with a remedy. Only checkBoxes ever sets usable.
 */
#include "session/usb_box_check.h"

#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>

#include "link/port_name.h"
#include "platform/texts.h"
#include "usb/box_usb_devices.h"
#include "usb/ftdi_object.h"

namespace zelbus::session {

namespace {

// The texts come from ZT at run time, so the format string cannot be checked at compile time and
// goes through fmt::runtime.
template <typename... Fields>
std::string format(const char* text, const Fields&... fields) {
  return fmt::format(fmt::runtime(text), fields...);
}

std::string udevRemedy() {
  return ZT(
      "Installez la règle udev de l'interface (paquet libzelftd2xx : "
      "/usr/lib/udev/rules.d/70-zelbus-usb-box.rules), puis débranchez et rebranchez-la");
}

std::string joined(const std::vector<std::string>& names) {
  return fmt::format("{}", fmt::join(names, ", "));
}

void checkBoxes(TFTDIObject& library, const std::string& box, LinkCheckGroup& group) {
  const std::vector<std::string> boxes = library.ListBoxes();
  const auto devices = library.DeviceList();
  // A device listed with an empty description is counted as unreadable and reported with the udev
  // remedy.
  const auto unreadable = std::ranges::count_if(
      devices, [](const TFTDIObject::DeviceInfo& device) { return device.description.empty(); });
  if (boxes.empty())
    group.fail(ZT("La bibliothèque ne liste aucune interface USB"),
               ZT("Branchez l'interface ; si elle l'est, vérifiez le câble et le droit d'accès "
                  "à son nœud USB (règle udev)"));
  else
    group.pass(format(ZT("Interfaces listées : {}"), joined(boxes)));
  if (unreadable > 0)
    group.fail(format(ZT("{} appareil(s) FTDI listé(s) sans description lisible"), unreadable),
               udevRemedy());
  // "Interface USB X", "Box ozm X" or X alone name the same box.
  const auto sameBox = [&](const std::string& listed) {
    // Names are compared by the usbIdentifier that choosePort derives, so different spellings of
    // one box match.
    return choosePort(listed).usbIdentifier == choosePort(box).usbIdentifier;
  };
  // With no box named, any listed box makes the link usable. A named box must be among those
  // listed; otherwise usable stays false as constructed.
  if (box.empty()) {
    group.usable = !boxes.empty();
  } else if (std::ranges::any_of(boxes, sameBox)) {
    group.usable = true;
  } else {
    group.fail(format(ZT("{} n'est pas listée"), box),
               ZT("Vérifiez le nom : zelbus ports liste les interfaces branchées"));
  }
}

void checkNodes(const SystemRoots& roots, LinkCheckGroup& group) {
  for (const BoxUsbDevice& device : findBoxUsbDevices(roots.sysfs, roots.dev)) {
    const std::string ids = fmt::format("{:04x}:{:04x}", device.vendorId, device.productId);
    // access tests both read and write permission on the device node.
    if (access(device.node.c_str(), R_OK | W_OK) == 0)
      group.pass(format(ZT("{} ({}) : lecture et écriture permises"), device.node, ids));
    else
      group.fail(format(ZT("{} ({}) : accès refusé"), device.node, ids), udevRemedy());
    // A timer above 1 ms fails; 16 ms, for example, gives a fail line. A device whose timer could
    // not be read gets no line about it.
    if (device.latencyTimerMs && *device.latencyTimerMs > 1)
      group.fail(
          format(ZT("Minuterie de latence de {} : {} ms"), device.node, *device.latencyTimerMs),
          ZT("La bibliothèque D2XX doit la régler à 1 ms à l'ouverture : "
             "libzelftd2xx.so le fait"));
    else if (device.latencyTimerMs)
      group.pass(
          format(ZT("Minuterie de latence de {} : {} ms"), device.node, *device.latencyTimerMs));
  }
}

}  // namespace

LinkCheckGroup checkUsbBoxes(const std::string& library, const std::string& box,
                             const SystemRoots& roots) {
  // The group is titled with the box name, or with the generic title when none is given, and
  // starts unusable.
  LinkCheckGroup group{box.empty() ? std::string(ZT("Interfaces USB")) : box, {}, false};
  TFTDIObject d2xx;
  d2xx.FT_DLL_Name = library;
  // When the library fails to load, boxes are never listed, so the group stays unusable.
  if (!d2xx.BindLibrary()) {
    group.fail(d2xx.LoadError(),
               ZT("Installez le paquet de la bibliothèque D2XX (libzelftd2xx) ou désignez-en une "
                  "autre (option --ftd2xx, variable MAINTIX_FTD2XX)"));
  } else {
    group.pass(format(ZT("Bibliothèque D2XX chargée : {}"), d2xx.LibraryFile()));
    checkBoxes(d2xx, box, group);
  }
  // Node checks run even without a library, so permission and timer problems still show.
  checkNodes(roots, group);
  return group;
}

}  // namespace zelbus::session
