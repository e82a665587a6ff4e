// The windows of the connection to the integration server: the login
// dialog, the infrastructure lists, the server-certificate warnings with the
// certificate's details, and the proxy credentials. Functions that run later,
// from a button, take the view model and the view as arguments; the others
// run in the calling form's context ("ctl" the view, "context" the view
// model).

// Why the login data are asked for, by the request reason of the page.
function connectionLoginReason(view, vm) {
    var reasons = ["InitialLoading", "Update", "ChangeAssignment"];
    var reason = reasons[vm.ConnectionRequestReason];
    return view.Localize("connection.login.reason." + (reason ? reason : "InitialLoading"));
}

// What is wrong with the address typed into the login dialog, under the
// address while it is wrong (connecting waits until it is not).
function connectionShowAddressFault(label, view, vm) {
    var show = function() {
        var fault = vm.AddressFault;
        label.text = fault ? view.Localize("connection.login.address.fault." + fault) : "";
        label.visible = !!fault;
    };
    vm.AddressFaultChanged.connect(show);
    show();
}

// The domain account of the console user, when the computer is in a domain.
function connectionDomainAccount(view, vm) {
    if (!vm.UseDomainAuthEnabled)
        return view.Localize("connection.login.domain.unavailable");
    return view.Localizer.Localize("connection.login.domain", { vm: vm });
}

// The columns of the infrastructure lists: the vCenter's name, its address
// and its connection state with the state's icon.
function connectionListColumns() {
    return {
        columns: {
            name: { header: "connection.list.header.name", text: "$(name)", sort: "ascending",
                    width: 200 },
            address: { header: "connection.list.header.address", text: "$(address)", width: 150 },
            state: { header: "connection.list.header.state", text: "connection.list.state.$(state)",
                     localizable: true, width: 160,
                     decoration: "/decl/common/images/intaro_state_$(state).png",
                     decoration_mapper: { state: { "0": "unknown", "1": "connected", ".*": "error" } } }
        }
    };
}

// OK or a double click in an infrastructure list: closes the dialog once the
// choice is complete (a changed assignment confirmed).
function connectionListAccept(vm, view) {
    if (vm.IsDataValid && vm.CompleteSelection())
        view.accept();
}

// The findings about the certificate, one line each.
function connectionCertificateFindings(view, vm) {
    var lines = [];
    var results = vm.ValidationResults;
    for (var i = 0; i < results.length; ++i)
        lines.push("\u2022 " + view.Localize("connection.cert.result." + results[i]));
    return lines.join("\n");
}

// A thumbprint ("a1b2...") as it is usually read: upper case, two digits a
// byte, colon-separated.
function connectionThumbprintText(view, thumbprint) {
    if (!thumbprint)
        return view.Localize("connection.details.none");
    var bytes = String(thumbprint).toUpperCase().match(/../g);
    return bytes ? bytes.join(":") : view.Localize("connection.details.none");
}

// A button of a certificate warning: the administrator's verdict (Ok: this
// connection only, Ignore: until the computer restarts, IgnoreAndInstall:
// from now on), which the prompt reads back once the window is accepted.
function connectionCertificateAnswer(vm, view, verdict) {
    vm.DoInstallCertificate = verdict == CertificateValidationVerdict.IgnoreAndInstall;
    vm.ValidationVerdict = verdict;
    view.accept();
}

// Copies the certificate's PEM text of the details window.
function connectionCopyPem(view) {
    var pem = child(view, "pemText");
    pem.selectAll();
    pem.copy();
}
