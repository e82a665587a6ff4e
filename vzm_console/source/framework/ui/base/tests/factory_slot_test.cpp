// The slot through which QtCore-only code makes objects whose class lies in
// a layer above it: it makes them only through the factory installed last,
// and without one, or with one that makes nothing, the creation fails and
// names the face.
#include "framework/ui/base/factory_slot.h"

#include "framework/ui/base/itree_model.h"

#include <QObject>
#include <QString>

#include <gtest/gtest.h>

#include <string>

namespace {

class IGreeting
{
public:
    virtual QString Text() const = 0;

protected:
    ~IGreeting() = default;
};

class Greeting : public QObject, public IGreeting
{
public:
    Greeting(const QString& text, QObject* parent) : QObject(parent), m_text(text) {}
    QString Text() const override { return m_text; }

private:
    QString m_text;
};

IGreeting* MakeGreeting(const QString& text, QObject* parent)
{
    return new Greeting(text, parent);
}

IGreeting* MakeNothing(const QString&, QObject*)
{
    return nullptr;
}

using GreetingSlot = framework::ui::FactorySlot<IGreeting, const QString&>;

// The description of the failure of `create`, or "no failure".
template <class Create> std::string Failure(Create create)
{
    try {
        create();
    } catch (const pyx::CheckFailedException& error) {
        const pyx::string16_t text = error.GetDescription();
        return QString::fromUtf16(text.c_str(), static_cast<int>(text.size())).toStdString();
    }
    return "no failure";
}

TEST(FactorySlotTest, ObjectsComeFromTheFactoryInstalledLast)
{
    EXPECT_EQ("IGreeting: no factory is installed",
              Failure([] { GreetingSlot::Create("IGreeting", "hello", nullptr); }));

    EXPECT_EQ(nullptr, GreetingSlot::Install(&MakeGreeting));
    QObject owner;
    IGreeting* made = GreetingSlot::Create("IGreeting", "hello", &owner);
    EXPECT_EQ("hello", made->Text());
    EXPECT_EQ(&owner, dynamic_cast<Greeting*>(made)->parent());

    EXPECT_EQ(&MakeGreeting, GreetingSlot::Install(&MakeNothing));
    EXPECT_EQ("IGreeting: the factory made none",
              Failure([] { GreetingSlot::Create("IGreeting", "hello", nullptr); }));

    EXPECT_EQ(&MakeNothing, GreetingSlot::Install(nullptr));
    EXPECT_EQ("IGreeting: no factory is installed",
              Failure([] { GreetingSlot::Create("IGreeting", "hello", nullptr); }));
}

// The UI core has no tree model of its own: until the widgets layer's
// factory is installed, a page's list cannot be made.
TEST(FactorySlotTest, TreeModelsWaitForTheWidgetsLayersFactory)
{
    EXPECT_EQ("CreateTreeModel: no factory is installed",
              Failure([] { framework::ui::CreateTreeModel(nullptr); }));
}

} // namespace
