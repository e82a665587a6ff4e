// The scan scope pages of a scan task: the virtual machine tree with a
// check box per node, the NSX security group list with its counts and the
// notice of groups the infrastructure no longer has, the choice between the
// two and the connection line. Functions that run later, from a button or a
// signal, take the view model and the view as arguments; the others run in
// the calling form's context ("ctl" the view, "context" the view model).

// The one column of the VM tree: the node's name with its type's image and
// its check box, which reads and writes the node's stored state.
function odsNodesVmTreeColumns() {
    return { columns: [{ header: tr("ods.scope.vmTree.header"), text: "$(name)",
                         decoration: "$(nodeImage)",
                         checkstate: "$(selection)", checkable: true, width: 360 }] };
}

// The one column of the group list: the group's name with its check box.
function odsNodesGroupColumns() {
    return { columns: [{ header: tr("ods.scope.groups.header"), text: "$(name)",
                         checkstate: "$(selection)", checkable: true, width: 360 }] };
}

// The page's part of scope kind `kind` (0 the VM tree, 1 the groups) is
// shown while that kind is chosen.
function odsNodesShowForScope(widget, kind) {
    var vm = context;
    var show = function() { widget.visible = vm.InfrastructureType == kind; };
    vm.InfrastructureTypeChanged.connect(show);
    show();
}

// The radio button of scope kind `kind`: checked while it is chosen,
// choosing it when the administrator checks it, and only on a page that can
// be edited (the console may make it read-only after it opened). The tenant
// edition offers no NSX scope.
function odsNodesScopeButton(button, kind) {
    var vm = context;
    var follow = function() { button.checked = vm.InfrastructureType == kind; };
    vm.InfrastructureTypeChanged.connect(follow);
    follow();
    var editable = function() { button.enabled = !vm.IsReadOnly; };
    vm.IsReadOnlyChanged.connect(editable);
    editable();
    button.toggled.connect(function(on) { if (on) vm.InfrastructureType = kind; });
    if (kind == 1 && vm.ConnectionModel.IsTenant)
        button.visible = false;
}

// The counts under the group list and the notice of absent groups.
function odsNodesWatchGroups(vm, view) {
    var groups = vm.NsxSecurityGroupTree;
    var update = function() {
        var count = child(view, "groupsCount");
        count.text = view.Localize("ods.scope.groups.selected") + " " +
                     groups.SelectedNsxGroupCount + " " + view.Localize("ods.scope.groups.of") +
                     " " + groups.NsxGroupCount;
        var absent = groups.AbsentNsxSecurityGroups;
        var notice = child(view, "absentGroups");
        notice.visible = absent.length > 0;
        notice.text = absent.length > 0
            ? view.Localize("ods.scope.groups.absent") + " " + absent.join(", ")
            : "";
    };
    groups.NsxGroupDataChanged.connect(update);
    update();
}

// The connection line: the infrastructure and the state of the connection
// to the integration server.
function odsNodesWatchConnection(vm, view) {
    var connection = vm.ConnectionModel;
    // The connection states by their values.
    var states = ["NeverConnected", "NotConnected", "Connecting", "Loading", "Failed",
                  "Connected"];
    var update = function() {
        var state = states[connection.ConnectionState];
        child(view, "connectionState").text =
            view.Localize("ods.scope.connection." + (state ? state : "NotConnected"));
        var name = connection.InfrastructureName;
        child(view, "infrastructureName").text =
            name ? name : view.Localize("ods.scope.infrastructure.none");
        // No second request while one is running (Connecting, Loading). A
        // read-only page connects too: a connection shows the tree and
        // changes no setting of the task.
        child(view, "connectButton").enabled =
            connection.ConnectionState != 2 && connection.ConnectionState != 3;
    };
    connection.ConnectionStateChanged.connect(update);
    connection.InfrastructureNameChanged.connect(update);
    update();
}

// When the page refuses to be left or applied because nothing is picked,
// the line `label` says what to pick for the scope kind shown, until the
// next change.
function odsNodesWatchValidity(label, view, vm) {
    vm.ValidateInputData.connect(function() {
        var missing = !vm.IsDataValid;
        label.text = missing ? view.Localize(vm.InfrastructureType == 1 ? "ods.scope.missing.groups"
                                                                         : "ods.scope.missing.vms")
                             : "";
        label.visible = missing;
    });
    vm.DataIsChanged.connect(function() {
        label.visible = false;
    });
}

// The connect button: the first connection, or a fresh list once connected.
function odsNodesConnect(vm) {
    var tree = vm.VmTree;
    if (vm.ConnectionModel.ConnectionState == 5) // Connected
        tree.UpdateConnection();
    else
        tree.InitialConnect();
}
