// The pages' item models installed as one object: every face makes its real
// model while the object lives, and what each face had before is back once
// it is gone, also under a second object and under a test's own factory.
#include <qt/pagemodels/page_models.h>

#include "framework/ui/tests/widgets_test_support.h"
#include <framework/ui/treemodel/tree_model_base.h>
#include <qt/pagemodels/ods/ods_nodes_tree_model.h>
#include <qt/pagemodels/svm_prop/svm_prop_blocked_ip_list_tree_model.h>
#include <qt/pagemodels/vmstatelist/vm_list_tree_model.h>

#include <pyx/exceptions.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

using ui::vmlist_detail::VmProtectionStateFilter;

// Which class each face makes now; null for a face without a factory.
struct Made
{
    const QMetaObject* tree;
    const QMetaObject* vmList;
    const QMetaObject* odsNodes;
    const QMetaObject* blockedIps;
};

const QMetaObject* ClassOf(const std::function<QObject*()>& make)
{
    try {
        return make()->metaObject();
    } catch (const pyx::CheckFailedException&) {
        return nullptr;
    }
}

Made WhatTheFacesMake(QObject& owner)
{
    return {ClassOf([&] { return framework::ui::CreateTreeModel(&owner)->GetItemModel(); }),
            ClassOf([&] {
                // The owner's child, so that it goes also when no model
                // takes it.
                return ui::CreateVmListTreeModel(new VmProtectionStateFilter(&owner), &owner)
                    ->Tree()
                    .GetItemModel();
            }),
            ClassOf([&] { return ui::CreateOdsNodesTreeModel(&owner)->Tree().GetItemModel(); }),
            ClassOf([&] {
                return ui::CreateSvmPropBlockedIpListTreeModel(&owner)->Tree().GetItemModel();
            })};
}

void ExpectNone(const Made& made)
{
    EXPECT_EQ(nullptr, made.tree);
    EXPECT_EQ(nullptr, made.vmList);
    EXPECT_EQ(nullptr, made.odsNodes);
    EXPECT_EQ(nullptr, made.blockedIps);
}

void ExpectReal(const Made& made)
{
    // The ODS node tree names the tree model base as its meta-object.
    EXPECT_EQ(&framework::ui::TreeModelBase::staticMetaObject, made.tree);
    EXPECT_EQ(&ui::VmListTreeModel::staticMetaObject, made.vmList);
    EXPECT_EQ(&framework::ui::TreeModelBase::staticMetaObject, made.odsNodes);
    EXPECT_EQ(&ui::SvmPropBlockedIpListTreeModel::staticMetaObject, made.blockedIps);
}

framework::ui::ITreeModel* MakeTestTree(QObject* parent)
{
    auto* model = framework::ui::MakeTreeModel(parent);
    model->GetItemModel()->setObjectName("test's own");
    return model;
}

TEST(PageModelsTest, EveryFaceMakesItsModelWhileTheObjectLivesAndNothingAfter)
{
    uitest::EnsureApplication();
    QObject owner;
    ExpectNone(WhatTheFacesMake(owner));
    {
        const ui::PageModels models;
        ExpectReal(WhatTheFacesMake(owner));
        {
            // A second object over the first (a test inside a fixture that
            // holds one) gives the first back when it goes.
            const ui::PageModels inner;
            ExpectReal(WhatTheFacesMake(owner));
        }
        ExpectReal(WhatTheFacesMake(owner));
    }
    ExpectNone(WhatTheFacesMake(owner));
}

TEST(PageModelsTest, WhatAFaceHadBeforeIsBackAfterwards)
{
    uitest::EnsureApplication();
    QObject owner;
    const framework::ui::TreeModelFactory before =
        framework::ui::SetTreeModelFactory(&MakeTestTree);
    {
        const ui::PageModels models;
        EXPECT_EQ(QString(), framework::ui::CreateTreeModel(&owner)->GetItemModel()->objectName());
    }
    EXPECT_EQ(QString("test's own"),
              framework::ui::CreateTreeModel(&owner)->GetItemModel()->objectName());
    EXPECT_EQ(&MakeTestTree, framework::ui::SetTreeModelFactory(before));
}

} // namespace
