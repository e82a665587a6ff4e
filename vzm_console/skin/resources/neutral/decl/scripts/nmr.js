// The reputation-network pages. The main switch does not follow its check
// box: a click asks the page, which switches off at once and switches on
// only through the agreement window; the box then shows what the page
// decided. Runs later, from the click: it takes the view model and the
// window as arguments.
function nmrSwitchClicked(vm, view) {
    vm.OnNmrEnabledChangedRequest();
    child(view, "nmrEnabled").checked = vm.IsNMREnabled;
}
