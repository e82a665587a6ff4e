#include <qt/viewmodels/common/result_texts.h>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(ResultTextsTest, FileResultsKeepTheEightCodesFormsShow)
{
    struct Case
    {
        uint32_t pyx;
        ::ResultCode::Type expected;
    };
    const Case cases[] = {
        {0x00000000u, ::ResultCode::Ok},
        {0x80000045u, ::ResultCode::AccessDenied},
        {0x8000004Au, ::ResultCode::NotMatched},
        {0x8000004Cu, ::ResultCode::NotFound},
        {0x80000051u, ::ResultCode::OperationCanceled},
        {0x80000059u, ::ResultCode::MediaError},
        {0x8000006Au, ::ResultCode::InvalidState},
        {0x80010102u, ::ResultCode::FileNotFound},
        // Codes with a UI value of their own that a file form does not show.
        {0x80000040u, ::ResultCode::InternalError},
        {0x80000057u, ::ResultCode::InternalError},
        {0x12345678u, ::ResultCode::InternalError},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, ui::ToExportImportResult(static_cast<int>(c.pyx)))
            << std::hex << c.pyx;
}

TEST(ResultTextsTest, KeyTextsOfEnumValues)
{
    EXPECT_EQ(QString("Ok"), ui::EnumToKeyText<::ResultCode>(::ResultCode::Ok));
    EXPECT_EQ(QString("FileNotFound"), ui::EnumToKeyText<::ResultCode>(::ResultCode::FileNotFound));
    const QString none = ui::EnumToKeyText<::ResultCode>(-7);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_FALSE(none.isNull()) << "a value without a key is an empty, not a null, text";
}

} // namespace
