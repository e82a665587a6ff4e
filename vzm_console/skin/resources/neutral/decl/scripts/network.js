// The network protection windows: the columns of the excluded rules and of
// the network exclusions (each row edited in place, its check shown in the
// "Status" column and in red while it fails), the summary of the detection
// categories and the OK of the dialogs, which validates first. Functions
// that run later, from a button, take the view model and the view as
// arguments.

// Red for a row whose last check failed.
function networkStatusColor(row) {
    return row.status == 0 ? "" : "#b00020";
}

// The check of a row stands beside what it checks.
function networkScanRulesColumns() {
    return {
        columns: {
            ruleId: { header: "network.rules.column.ruleId", text: "$(ruleId)", editable: true,
                      text_color: networkStatusColor, width: 100 },
            status: { header: "network.rules.column.status", text: "network.rules.status.$(status)",
                      localizable: true, text_color: networkStatusColor, width: 200 },
            description: { header: "network.rules.column.description", text: "$(description)",
                           editable: true, width: 220 }
        }
    };
}

function networkExcludeListColumns() {
    var actions = { "0": "network.exclusions.action.0", "1": "network.exclusions.action.1",
                    "2": "network.exclusions.action.2", "3": "network.exclusions.action.3" };
    return {
        columns: {
            address: { header: "network.exclusions.column.address", text: "$(address)",
                       editable: true, text_color: networkStatusColor, width: 175 },
            status: { header: "network.exclusions.column.status",
                      text: "network.exclusions.status.$(status)", localizable: true,
                      text_color: networkStatusColor, width: 80 },
            action: { header: "network.exclusions.column.action", text: "$(excludeAction)",
                      text_mapper: { excludeAction: actions }, localizable: true, editable: true,
                      edit_delegate: { name: "combo_enum", params: { mapper: actions } },
                      width: 96 },
            comment: { header: "network.exclusions.column.comment", text: "$(comment)",
                       editable: true, width: 131 }
        }
    };
}

// "Detected: trojans, adware" for the activity scanner of the network
// protection view model `vm`, in the window `view`.
function networkCategoriesText(vm, view) {
    var categories = vm.ActivityScannerSettings.DetectCategory;
    var names = [];
    if (categories.Trojan)
        names.push(view.Localize("network.category.Trojan"));
    if (categories.Adware)
        names.push(view.Localize("network.category.Adware"));
    if (categories.Other)
        names.push(view.Localize("network.category.Other"));
    if (names.length == 0)
        return view.Localize("network.scanner.categories.none");
    return view.Localize("network.scanner.categories", { categories: names.join(", ") });
}

// Closes the dialog `view` as accepted only when every list of the view
// model `vm` holds valid rows; otherwise the first bad row is shown in edit.
function networkAcceptWhenValid(vm, view) {
    vm.ValidateInputData();
    if (vm.IsDataValid)
        view.accept();
}
