// The skin images of the forms themselves, drawn by the project.
#pragma once

#include <QImage>
#include <QString>

namespace vzm::skin {

// File names below the skin's "decl/common/images/".
inline const char* const kWarningIcon = "ico_warning_16.png";
inline const char* const kVmStatusOffIcon = "vm_status_off.png";
inline const char* const kVmStatusOnIcon = "vm_status_on.png";
inline const char* const kVmStatusProtectedIcon = "vm_status_protected.png";
inline const char* const kClearIcon = "ico_clear_16.png";

// The protection states of a machine in the VM state list.
enum class VmStatus
{
    Off,       // powered off, or its state unknown
    On,        // running without protection
    Protected, // protected
};

// The connection state of an infrastructure in the integration server's
// lists: connected, failed (server, network, certificate or credentials),
// and not known.
inline const char* const kStateConnectedIcon = "intaro_state_connected.png";
inline const char* const kStateErrorIcon = "intaro_state_error.png";
inline const char* const kStateUnknownIcon = "intaro_state_unknown.png";

enum class StateIcon
{
    Connected,
    Error,
    Unknown
};

// 16 x 16: an amber triangle with a dark rim and a dark exclamation mark,
// on a transparent ground.
QImage DrawWarningIcon();

// 16 x 16 shields on a transparent ground, told apart by shape as well as
// colour: Off a grey shield, On a white shield with an orange rim (nothing
// inside it: not protected), Protected a green shield with a white check
// mark.
QImage DrawVmStatusIcon(VmStatus status);

// 16 x 16 discs with a white mark: green with a tick (connected), red with
// a cross (failed), grey with a bar (not known).
QImage DrawStateIcon(StateIcon state);
// 16 x 16: a mid-grey disc with a white cross, the button that empties a
// filter box.
QImage DrawClearIcon();

// The node types of the infrastructure trees, each with its 16 x 16 image
// "node_<name>.png" (the names below).
enum class NodeIcon
{
    IntegrationServer,     // "integration_server": a server tower
    VirtualInfrastructure, // "virtual_infrastructure": four linked squares
    DataCenter,            // "data_center": a building with windows
    Cluster,               // "cluster": three stacked server boxes
    Host,                  // "host": one server box
    ResourcePool,          // "resource_pool": a green disc cut in quarters
    VApp,                  // "vapp": a violet box with a machine inside
    Folder,                // "folder": a yellow folder
    VirtualMachine,        // "vm": a blue screen on a stand
    Template,              // "template": the same screen as an outline
    Tenant,                // "tenant": a person
};
const char* NodeIconFileName(NodeIcon icon);
QImage DrawNodeIcon(NodeIcon icon);

// The frame of a group box that Qt's Fusion style draws each group box with,
// asked of the application's resources as ":/qt-project.org/styles/
// commonstyle/images/fusion_groupbox.png", which the skin serves from this
// path below its "decl/": the skin has it, so the request finds its image.
inline const char* const kGroupBoxFrame = "styles/commonstyle/images/fusion_groupbox.png";
// 32 x 32: a 1 px grey line with rounded corners around a faint shade,
// transparent outside it; the style stretches it by its 6 px margins around
// the group's contents.
QImage DrawGroupBoxFrame();

// Writes the images into the skin's folder `declFolder` ("decl/"), which
// must exist: the forms' icons into its "common/images/" and the style's
// frame to kGroupBoxFrame, making the folders. False, with the reason in
// `error`, when one cannot be written.
bool WriteSkinImages(const QString& declFolder, QString* error);

} // namespace vzm::skin
