// The protected-nodes page of a group policy: the columns of the nodes tree
// and of the NSX service-profile list, and the line that tells the state of
// the connection to the integration server.

// The nodes tree: the node with its type's image, the profile in force on it
// and its own profile (empty where the node inherits its parent's).
function nodesTreeColumns() {
    return {
        columns: {
            name: { header: "nodes.tree.header.name", text: "$(name)",
                    decoration: "$(nodeImage)", width: 210 },
            usedProfileName: { header: "nodes.tree.header.used", text: "$(usedProfileName)",
                               width: 180 },
            profileName: { header: "nodes.tree.header.own", text: "$(profileName)", width: 140 }
        }
    };
}

// The NSX service profiles: the vendor's id, the templates the profile
// comes from and the assigned protection profile.
function nodesNsxColumns() {
    return {
        columns: {
            nsxProfileId: { header: "nodes.nsx.header.id", text: "$(nsxProfileId)",
                            width: 180 },
            nsxProfileName: { header: "nodes.nsx.header.templates", text: "$(nsxProfileName)",
                              width: 180 },
            wdxProfileName: { header: "nodes.nsx.header.profile", text: "$(wdxProfileName)",
                              width: 160 }
        }
    };
}

// What the policy applies to: the integration server in Intaro mode, else
// its infrastructure, or that none is chosen yet.
function nodesWatchConnectionName(label, view, vm) {
    var connection = vm.ConnectionModel;
    var update = function() {
        var name = connection.IsIntaroMode ? connection.IntaroName : connection.InfrastructureName;
        label.text = name ? name : view.Localize("nodes.connection.none");
    };
    connection.InfrastructureNameChanged.connect(update);
    connection.IntaroNameChanged.connect(update);
    connection.IsIntaroModeChanged.connect(update);
    update();
}

// The text of the connection model's state (ConnectionStatusType).
function nodesConnectionStateText(ctl, state) {
    var names = ["NeverConnected", "NotConnected", "Connecting", "Loading", "Failed", "Connected"];
    var name = state >= 0 && state < names.length ? names[state] : "NotConnected";
    return ctl.Localize("nodes.connection.state." + name);
}

// The profile list of the profile choice windows: the profiles' names in
// the combo box `combo`, the chosen one written back as its id. Names are
// unique in a policy, so a name finds its id.
function nodesProfileCombo(combo, vm) {
    var map = vm.ProfileMap;
    fill_combo(combo, "context.ProfileMap", "String(value)");
    if (map[vm.SelectedProfileId] !== undefined)
        combo.setCurrentText(map[vm.SelectedProfileId]);
    else
        combo.currentIndex = -1;
    combo["currentIndexChanged(int)"].connect(function() {
        for (var id in map)
            if (map[id] == combo.currentText)
                vm.SelectedProfileId = id;
    });
}
