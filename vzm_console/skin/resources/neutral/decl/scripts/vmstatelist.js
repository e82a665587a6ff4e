// The VM state list windows: the list's columns, which of them the extended
// table shows for each protection type, the line that tells while the list
// is being received or could not be received, the refresh and the export of
// the shown machines to a file chosen by the administrator. Functions that
// run later, from a button or a signal, take the view model and the view as
// arguments; the others run in the calling form's context ("ctl" the view,
// "context" the view model).

// The names of the 13 columns, in the list model's order.
function vmStateListColumnNames() {
    return ["commonStatus", "networkStatus", "tenant", "nsx", "networkNsx", "name", "path",
            "svm", "platform", "profile", "bases", "lastScan", "networkSvm"];
}

// The column descriptions; `shown` names the ones visible at first. The
// icon columns have no header text: a shield says it all. The page is
// narrower than the extended table, and so is its path column.
function vmStateListColumns(shown, extended) {
    var names = vmStateListColumnNames();
    var widths = [28, 28, 240, 220, 310, 120, extended ? 260 : 210, 170, 170, 210, 140, 270, 350];
    var columns = [];
    for (var i = 0; i < names.length; ++i) {
        var icon = i < 2;
        columns.push({ header: icon ? "" : tr("vmstatelist.column." + names[i]),
                       width: widths[i], visible: shown.indexOf(names[i]) >= 0 });
    }
    return { columns: columns };
}

// The columns shown for a protection type, the file protection's (0) or the
// network protection's (1): on the page the machine with its shield and
// bases age; in the extended table every column of that type.
function vmStateListColumnsOf(protectionType, extended) {
    var network = protectionType == 1;
    if (!extended)
        return [network ? "networkStatus" : "commonStatus", "name", "path", "bases"];
    if (network)
        return ["networkStatus", "networkNsx", "name", "path", "networkSvm"];
    return ["commonStatus", "tenant", "nsx", "name", "path", "svm", "platform", "profile",
            "bases", "lastScan"];
}

// Attaches the list model to the tree view `list` (the form's "This") with
// the columns of the view model's protection type, and shows the columns of
// the new type whenever it changes.
function vmStateListSetModel(list, extended) {
    var vm = context;
    setmodel_simple(vm.VmList,
                    vmStateListColumns(vmStateListColumnsOf(vm.ProtectionType, extended), extended));
    vm.ProtectionTypeChanged.connect(function() {
        vmStateListShowColumns(list, vmStateListColumnsOf(vm.ProtectionType, extended));
    });
}

// Shows exactly the columns named in `shown` in the tree view `list`,
// through the column updaters its set-up made.
function vmStateListShowColumns(list, shown) {
    var names = vmStateListColumnNames();
    for (var i = 0; i < names.length; ++i)
        list["treeview_column_props_" + i].IsVisible = shown.indexOf(names[i]) >= 0;
}

// The state line of the window `view`: "loading", "failed", "failedNone",
// "empty" or "" (hidden).
function vmStateListShowState(view, state) {
    var label = child(view, "stateText");
    if (state === "") {
        label.text = "";
        label.visible = false;
        return;
    }
    label.text = view.Localize("vmstatelist.state." + state);
    label.visible = true;
}

// What the line says for a state of the service (its StateType number),
// given whether the page holds a list: a pass that ended says how, also
// when it found no machine.
function vmStateListStateOf(vm, state) {
    var held = vm.ExtentTableEnabled;
    if (state == 2)
        return held ? "failed" : "failedNone";
    if (state == 3)
        return held ? "" : "empty";
    return "loading";
}

// Follows the service's passes, starting from its state when the window
// opens (a pass may have ended before): the signal reaches the script on
// the GUI thread, after the page has taken the list of a completed pass.
function vmStateListWatch(vm, view) {
    vmStateListShowState(view, vmStateListStateOf(vm, vm.GetServiceState()));
    vm.OnVmStateListServiceStateChangedSignal.connect(function(state) {
        if (state >= 1 && state <= 3)
            vmStateListShowState(view, vmStateListStateOf(vm, state));
    });
}

function vmStateListRefresh(vm, view) {
    vmStateListShowState(view, "loading");
    vm.UpdateVmList();
}

// Shows what an export answered: nothing for "Ok", else the text of the
// result key in the label "fileResult".
function vmStateListShowFileResult(view, result) {
    var label = child(view, "fileResult");
    if (result === "Ok" || result === "") {
        label.text = "";
        label.visible = false;
        return;
    }
    var reason = view.Localize("vmstatelist.result." + result);
    if (reason === "" || reason === "vmstatelist.result." + result)
        reason = view.Localize("vmstatelist.result.InternalError");
    label.text = view.Localize("vmstatelist.export.failed") + " " + reason;
    label.visible = true;
}

function vmStateListExport(vm, view) {
    var path = vm.SelectFileNew(view.Localize("vmstatelist.export.caption"),
                                view.Localize("vmstatelist.export.filter"), "", "VmStateList");
    if (path === "")
        return;
    vmStateListShowFileResult(view, vm.ExportVmList(path));
}
