#include <qt/viewmodels/common/result_texts.h>

#include <qt/common/mappers/mapper_tables.h>

namespace ui {

::ResultCode::Type ToExportImportResult(int pyxResult)
{
    const ::ResultCode::Type code = framework::mappers::ToUiResultCode(pyxResult);
    switch (code) {
    case ::ResultCode::Ok:
    case ::ResultCode::AccessDenied:
    case ::ResultCode::NotMatched:
    case ::ResultCode::NotFound:
    case ::ResultCode::OperationCanceled:
    case ::ResultCode::MediaError:
    case ::ResultCode::InvalidState:
    case ::ResultCode::FileNotFound:
        return code;
    default:
        return ::ResultCode::InternalError;
    }
}

} // namespace ui
