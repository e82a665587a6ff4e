// The login data of the integration server: when they suffice to connect,
// what the service gets of them, the domain information, and the dialog's
// instance as its window's factory makes it.
#include <qt/viewmodels/connectionsettings/connection_settings_view_model.h>

#include <qt/viewmodels/tests/connection_test_support.h>

#include <QtTest/QSignalSpy>

namespace {

using connectiontest::ConnectionTest;
using connectiontest::ScopedEdition;
using ui::ConnectionSettingsViewModel;

// Fixture whose tests each build their own model through Make(). The model reads the machine's
// domain state from the service in `environment`, so a test can change that state later and have a
// living model read it again.
class ConnectionSettingsTest : public ConnectionTest
{
protected:
    // Domain state goes into the service before the model is built and initialized, so that
    // Initialize() already meets it. The model gets no Qt parent, which leaves the returned
    // pointer as its one owner. Without an argument the machine is outside a domain.
    std::unique_ptr<ConnectionSettingsViewModel> Make(bool inDomain = false)
    {
        environment.service->inDomain = inDomain;
        environment.service->domain = inDomain ? u"LAB" : u"";
        auto model = std::make_unique<ConnectionSettingsViewModel>(
            boost::make_shared<framework::ui::CreationParameters>(), nullptr);
        model->Initialize();
        return model;
    }
};

// Runs a truth table of the inputs that decide whether the connect button is enabled. Each row
// gets a new model, so nothing typed for one row can leak into the next.
TEST_F(ConnectionSettingsTest, TheDataSufficeToConnectByEditionAndAuthentication)
{
    struct Case
    {
        // Chooses the edition for this row alone. With true, the expected result follows from the
        // address and the other inputs do not matter.
        bool tenant;
        const char* address;
        const char* login;
        const char* password;
        bool domainAuth;
        bool enabled;
    } cases[] = {
        {false, "intaro:7271", "admin", "secret", false, true},
        {false, "  ", "admin", "secret", false, false}, // blanks are no address
        {false, "intaro", " ", "secret", false, false}, // nor a user name
        {false, "intaro", "admin", "", false, false},   // a password is needed
        {false, "intaro", "admin", "   ", false, true}, // blanks count as a password
        {false, "intaro", "", "secret", false, false},  // a blank user name
        {false, "intaro", "", "secret", true, true},    // but not with the domain's account
        {false, " \t", "", "", true, false},            // which still needs an address
        {true, "intaro", "", "", false, true},          // the tenant edition: the address alone
        {true, "  ", "admin", "secret", false, false},
    };
    for (const Case& c : cases) {
        // Labels a failure with the row's texts, for example "intaro|admin|" for the row without a
        // password.
        SCOPED_TRACE(std::string(c.address) + "|" + c.login + "|" + c.password);
        // Set before Make() so that the model is built under the row's edition. Being declared
        // first, it is also destroyed after the model.
        ScopedEdition edition(c.tenant);
        // Inside a domain on purpose: off a domain the model drops the domain flag, and the rows
        // with domainAuth could not show its effect.
        auto model = Make(true);
        model->SetAddress(QString::fromUtf8(c.address));
        model->SetLogin(QString::fromUtf8(c.login));
        model->SetPassword(QString::fromUtf8(c.password));
        model->SetUseDomainAuth(c.domainAuth);
        EXPECT_EQ(model->GetIsConnectionEnabled(), c.enabled);
    }
}

// An address the client cannot use does not suffice to connect, in either
// edition, and the fault names the part that is wrong; mending it clears
// the fault with one change signal each way.
TEST_F(ConnectionSettingsTest, AnAddressTheClientCannotUseNamesItsWrongPart)
{
    const struct
    {
        const char* address;
        // The expected AddressFault text. Empty stands for two cases, a usable address and an
        // empty one, which the check on the enabled state tells apart.
        const char* fault;
    } cases[] = {
        {"127.0.0.1:38065127.0.0.1:38065", "Port"},
        {"intaro:0", "Port"},
        {"http://intaro", "Scheme"},
        {"admin@intaro", "Character"},
        {":7271", "Host"},
        {"[::1", "Host"},
        {"https://intaro:7271/", ""},
        {"", ""}, // nothing typed yet: no fault to name
    };
    // Eight addresses in two editions give sixteen rounds. Login and password are filled in each
    // of them, so the address alone decides the outcome.
    for (const bool tenant : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.address) + (tenant ? " tenant" : ""));
            ScopedEdition edition(tenant);
            auto model = Make(true);
            model->SetLogin(QStringLiteral("admin"));
            model->SetPassword(QStringLiteral("secret"));
            // Attached before the first SetAddress(), or the change from no fault to a fault would
            // go uncounted.
            QSignalSpy faults(model.get(), SIGNAL(AddressFaultChanged()));
            model->SetAddress(QString::fromUtf8(c.address));
            EXPECT_EQ(QString::fromUtf8(c.fault), model->property("AddressFault").toString());
            EXPECT_EQ(*c.address && !*c.fault, model->GetIsConnectionEnabled());
            model->SetAddress(QStringLiteral("intaro"));
            EXPECT_TRUE(model->property("AddressFault").toString().isEmpty());
            EXPECT_TRUE(model->GetIsConnectionEnabled());
            EXPECT_EQ(*c.fault ? 2 : 0, faults.count());
        }
}

// Checks the settings structure handed to the service in three states of one model: own login,
// domain account, and own login again with a non-ASCII name.
TEST_F(ConnectionSettingsTest, TheServiceGetsTrimmedNamesAndThePasswordAsTyped)
{
    auto model = Make(true);
    model->SetAddress(QStringLiteral("  intaro.lab:7271 "));
    model->SetLogin(QStringLiteral(" admin\t"));
    // Blanks at both ends and in the middle, since all of them may belong to a password and have
    // to survive.
    model->SetPassword(QStringLiteral(" pass word "));
    model->SetSavePassword(true);
    services::ConnectionSettings settings = model->GetConnectionSettings();
    EXPECT_EQ(settings.address, "intaro.lab:7271");
    EXPECT_EQ(settings.login, "admin");
    EXPECT_EQ(settings.password, " pass word ");
    EXPECT_TRUE(settings.savePassword);
    EXPECT_FALSE(settings.useDomainAuth);

    // The domain's account: no name, no password, nothing to save.
    model->SetUseDomainAuth(true);
    // Fetched anew, because `settings` is a copy that still holds the values from before the
    // switch. SavePassword was set to true above and must come out false here.
    settings = model->GetConnectionSettings();
    EXPECT_EQ(settings.address, "intaro.lab:7271");
    EXPECT_EQ(settings.login, "");
    EXPECT_EQ(settings.password, "");
    EXPECT_FALSE(settings.savePassword);
    EXPECT_TRUE(settings.useDomainAuth);

    // Non-ASCII names go to the service as UTF-8.
    model->SetUseDomainAuth(false);
    model->SetLogin(QString::fromUtf8("Администратор"));
    // Compares bytes: the thirteen Cyrillic letters have to arrive as 26 bytes of UTF-8. The
    // literal matches only while this source is itself compiled as UTF-8.
    EXPECT_EQ(model->GetConnectionSettings().login, "Администратор");
}

// Follows one model while the machine leaves its domain, with OnUpdateData() as the moment at
// which the model takes the new state in.
TEST_F(ConnectionSettingsTest, TheDomainInformationComesFromTheEnvironment)
{
    auto inside = Make(true);
    EXPECT_EQ(inside->GetDomainName(), QStringLiteral("LAB"));
    EXPECT_EQ(inside->GetUserName(), QStringLiteral("admin"));
    EXPECT_TRUE(inside->GetUseDomainAuthEnabled());
    inside->SetUseDomainAuth(true);
    // A refresh inside the domain must leave the chosen flag alone. This is the counterpart to the
    // refresh below, which has to clear it.
    inside->OnUpdateData();
    EXPECT_TRUE(inside->GetUseDomainAuth());

    // Off a domain the domain's account cannot be used, even as stored.
    environment.service->inDomain = false;
    inside->OnUpdateData();
    EXPECT_FALSE(inside->GetUseDomainAuthEnabled());
    EXPECT_FALSE(inside->GetUseDomainAuth());
}

// Separates the four inputs that mark the page as edited from the properties that merely accompany
// them.
TEST_F(ConnectionSettingsTest, OnlyTheLoginDataMarkTheDataChanged)
{
    auto model = Make(true);
    // Set before the spies are attached, so that this first change is not counted.
    model->SetAddress(QStringLiteral("intaro"));
    QSignalSpy changed(model.get(), SIGNAL(DataIsChanged()));
    QSignalSpy address(model.get(), SIGNAL(AddressChanged(QString)));
    model->SetAddress(QStringLiteral("intaro")); // the value held
    EXPECT_EQ(address.count(), 0);
    EXPECT_EQ(changed.count(), 0);
    // These four setters all change something, yet none of them may raise DataIsChanged.
    model->SetSavePassword(true);
    model->SetIsPolicy(true);
    model->SetConnectionRequestReason(IntaroConnectionRequestReason::Update);
    model->SetDomainName(QStringLiteral("OTHER"));
    EXPECT_EQ(changed.count(), 0);
    model->SetAddress(QStringLiteral("intaro2"));
    model->SetLogin(QStringLiteral("admin"));
    model->SetPassword(QStringLiteral("p"));
    model->SetUseDomainAuth(true);
    // One signal each for the address, the login, the password and the domain flag.
    EXPECT_EQ(changed.count(), 4);
    // Asserted rather than expected, because the next line indexes the first recorded signal and
    // would go out of range without one.
    ASSERT_EQ(address.count(), 1);
    EXPECT_EQ(address[0][0].toString(), QStringLiteral("intaro2"));
}

// Covers the two ways to create the model: directly from stored settings, and through the factory
// from named creation parameters.
TEST_F(ConnectionSettingsTest, TheChildStartsFromTheServicesDataAndTheDialogFromItsParameters)
{
    services::ConnectionSettings stored;
    stored.address = "intaro";
    stored.login = "Администратор";
    stored.password = "p";
    stored.savePassword = true;
    ConnectionSettingsViewModel child(boost::make_shared<framework::ui::CreationParameters>(),
                                      stored, nullptr);
    EXPECT_EQ(child.GetLogin(), QString::fromUtf8("Администратор"));
    EXPECT_TRUE(child.GetSavePassword());
    // No reason was passed in, so this is the value the model starts with.
    EXPECT_EQ(child.GetConnectionRequestReason(), IntaroConnectionRequestReason::InitialLoading);

    // Must precede Initialize() below; off a domain the UseDomainAuth parameter would not hold.
    environment.service->inDomain = true;
    auto parameters = boost::make_shared<framework::ui::CreationParameters>();
    parameters->SetProperty(QStringLiteral("Address"), QStringLiteral("intaro"));
    parameters->SetProperty(QStringLiteral("UseDomainAuth"), true);
    parameters->SetProperty(QStringLiteral("IsOds"), true);
    // The enum travels as an int inside the parameters and has to come back as the same enum
    // value.
    parameters->SetProperty(QStringLiteral("ConnectionRequestReason"),
                            static_cast<int>(IntaroConnectionRequestReason::ChangeAssignment));
    boost::shared_ptr<QObject> made;
    ui::ConnectionSettingsViewModelFactory::Make()->Create(made, parameters);
    // The factory hands out a plain QObject. The cast yields null for another type, which the
    // assertion catches before the pointer is used.
    auto* dialog = qobject_cast<ConnectionSettingsViewModel*>(made.get());
    ASSERT_NE(dialog, nullptr);
    // The shared pointer owns the dialog; a Qt parent would be a second owner and delete it again.
    EXPECT_EQ(dialog->parent(), nullptr);
    dialog->Initialize();
    EXPECT_TRUE(dialog->GetIsOds());
    EXPECT_TRUE(dialog->GetUseDomainAuth());
    // No login or password was given: the address together with the domain's account is enough.
    EXPECT_TRUE(dialog->GetIsConnectionEnabled());
    EXPECT_EQ(dialog->GetConnectionRequestReason(),
              IntaroConnectionRequestReason::ChangeAssignment);
    // Under a tenant as the process-wide service says.
    EXPECT_FALSE(dialog->GetIsUnderTenant());
    // Flipped on the living dialog without a new Initialize(), so the getter has to ask the
    // service at each call instead of keeping an early answer.
    service->tenant = true;
    EXPECT_TRUE(dialog->GetIsUnderTenant());
}

} // namespace
