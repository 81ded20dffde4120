#pragma once

namespace app {

// The kind of a print job. Labels print through the label sheet; nothing
// builds a `label` job.
enum class PrintJobType { bill, label };

}  // namespace app
