// The connection page of a policy or a scan task ("vCenterLogin",
// "vCenterLoginTenant"): the server, the last connection, the state with
// its error, and the attachment. Functions take the view ("ctl" or view) and
// the view model as arguments, since the buttons run them later.

var vcenterStates = ["NeverConnected", "NotConnected", "Connecting", "Loading", "Failed",
                     "Connected"];

// The address of the server the page connects to, or why there is none.
function vcenterServerText(view, vm) {
    var address = vm.ConnectionSettings.Address;
    return address ? address : view.Localize("vcenter.server.none");
}

// The last successful connection in the console's local time, in the
// locale's short form (a script date's own text names days and months in
// English whatever the console's language).
function vcenterLastConnectionText(view, vm) {
    if (!vm.HasLastConnectionTime)
        return view.Localize("vcenter.lastConnection.never");
    var time = vm.LastConnectionTime;
    if (!time || isNaN(time.getTime()))
        return view.Localize("vcenter.lastConnection.never");
    return sdatetime(time);
}

function vcenterStateText(view, vm) {
    var state = vcenterStates[vm.ConnectionState];
    return view.Localize("connection.state." + (state ? state : "NotConnected"));
}

// The error of a failed connection, shown only then.
function vcenterShowError(label, view, vm) {
    var failed = vcenterStates[vm.ConnectionState] == "Failed";
    label.visible = failed;
    if (failed) {
        var name = enums(ResultCode, "Type", vm.ConnectionError);
        label.text = view.Localize("connection.error." + (name ? name : "InternalError"));
    }
}

// No request of the page is running.
function vcenterIsIdle(vm) {
    var state = vcenterStates[vm.ConnectionState];
    return state != "Connecting" && state != "Loading";
}

// The assignment can be changed on an editable page that is not busy.
function vcenterCanChange(vm) {
    return !vm.IsReadOnly && vcenterIsIdle(vm);
}

// What the policy or task is attached to: the integration server as a
// whole, one infrastructure by name, or nothing yet.
function vcenterAttachmentText(view, vm) {
    if (vm.IsIntaroMode)
        return view.Localize("vcenter.attachment.intaro");
    var name = vm.GetInfrastructureName();
    if (name)
        return name;
    if (vm.SelectedInfrastructureId)
        return vm.SelectedInfrastructureId;
    return view.Localize("vcenter.attachment.none");
}

// Connect: the login dialog first (filled with the current data), then the
// list of infrastructures to choose from.
function vcenterConnect(vm) {
    vm.SetConnectionRequestReason(0); // InitialLoading
    vm.SetConnectionWithSettingRequest();
}

// Change the assignment: with the login data the page has, straight to the
// list; without them, the login dialog first.
function vcenterChangeAssignment(vm) {
    vm.SetConnectionRequestReason(2); // ChangeAssignment
    if (vm.ConnectionSettings.IsConnectionEnabled)
        vm.SetConnectionSilent();
    else
        vm.SetConnectionWithSettingRequest();
}

// The page has no connection to go on with: never connected, or not now.
function vcenterNeedsConnection(vm) {
    var state = vcenterStates[vm.ConnectionState];
    return !vm.IsDataComplete && (state == "NeverConnected" || state == "NotConnected");
}

// A wizard goes past this page only with a connection: when Next is
// refused for the want of one, the line `label` says what to do, until a
// connection starts. (A failed connection says why in its error line.)
function vcenterWatchNext(label, vm) {
    vm.ValidateInputData.connect(function() {
        label.visible = vm.IsInitialCreation && vcenterNeedsConnection(vm);
    });
}
