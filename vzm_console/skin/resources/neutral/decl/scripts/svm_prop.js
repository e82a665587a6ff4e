// The pages of one security VM: the virtual machines it protects and the
// addresses it blocks. The helpers take the list view model and the view
// ("ctl") as arguments, since they run again from signal handlers, after
// the form's processing.

// The columns of the VM list: the rows' properties "name", "path", "os",
// "ip", "tenantName" and "platform" (0 unknown, 1 desktop, 2 server).
function svmPropVmListColumns() {
    return {
        columns: {
            name: { header: "svm.vmlist.header.name", text: "$(name)", sort: "ascending", width: 120 },
            path: { header: "svm.vmlist.header.path", text: "$(path)", width: 170 },
            os: { header: "svm.vmlist.header.os", text: "$(os)", width: 225 },
            ip: { header: "svm.vmlist.header.ip", text: "$(ip)", width: 120 },
            tenant: { header: "svm.vmlist.header.tenant", text: "$(tenantName)", width: 115 },
            platform: { header: "svm.vmlist.header.platform", text: "svm.vmlist.platform.$(platform)",
                        localizable: true, width: 120 }
        }
    };
}

// The columns of the blocked list, in the model's order; together they fill
// the console's page area with an IPv4 address and the two times whole (a
// longer IPv6 address needs its column widened). The model gives the cells'
// texts itself and sorts by the column the header chooses; with no proxy
// between them, the headers are the localized texts.
function svmPropBlockedIpColumns(ctl) {
    return {
        columns: {
            ip: { header: ctl.Localize("svm.blocked.header.ip"), width: 146 },
            vlanId: { header: ctl.Localize("svm.blocked.header.vlan"), width: 54 },
            blockedTime: { header: ctl.Localize("svm.blocked.header.blocked"), width: 167 },
            unblockTime: { header: ctl.Localize("svm.blocked.header.unblock"), width: 167 }
        }
    };
}

// The state line of a list: "<prefix>Requesting" while a request runs,
// else "<prefix><ModelState>", hidden while the list shows what it should
// ("Ok").
function svmPropShowState(ctl, list, label, prefix) {
    var key;
    if (list.ProcessLongOperation)
        key = "Requesting";
    else
        key = enums(list, "ModelState");
    if (key == "Ok") {
        label.text = "";
        label.visible = false;
        return;
    }
    label.text = ctl.Localize(prefix + key);
    label.visible = true;
}

// "<shown> of <all>": how many blocked addresses match the filter, and how
// many there are; the list shows at most the first hundred of them.
function svmPropBlockedCounts(ctl, model, label) {
    var filtered = model.TotalFilteredCount;
    var key = filtered > 100 ? "svm.blocked.count.limited" : "svm.blocked.count";
    label.text = ctl.Localize(key).replace("{0}", filtered).replace("{1}", model.TotalRecordsCount);
}
