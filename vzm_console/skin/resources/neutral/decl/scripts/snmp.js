// The SNMP page: the column of its access list and the text that says why
// the list is not accepted. Functions that run later, from a signal, take
// the view model and the widget as arguments.

// The text key of a row's check (SnmpAclItemStatus); none for a good row.
function snmpRowStatusKey(status) {
    switch (status) {
    case 1: return "snmp.acl.status.NotMatched";
    case 2: return "snmp.acl.status.IpV6NotSupported";
    case 3: return "snmp.acl.status.Empty";
    default: return "";
    }
}

// The address as typed, edited in place; a refused row shows why.
function snmpAclColumns() {
    return {
        columns: {
            address: { header: "snmp.acl.header.address", text: "$(address)", editable: true,
                       error_status: function (item) {
                           return snmpRowStatusKey(item.aclItemErrorStatus);
                       },
                       width: 320 }
        }
    };
}

// The list's state (SnmpModelStatus) of the page `vm` in the label
// "aclState" of the window `view`, hidden while the list is accepted.
function snmpShowState(vm, view) {
    var label = child(view, "aclState");
    var key = "";
    if (vm.ModelState == 1)
        key = "snmp.acl.state.Empty";
    else if (vm.ModelState == 2)
        key = "snmp.acl.state.ErrorInAcl";
    label.text = key == "" ? "" : view.Localize(key);
    label.visible = key != "";
}
