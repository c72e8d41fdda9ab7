// The model program's one assembly of its backends and its window.
#include "app/ModelProgram.h"

namespace tarvane {

ModelProgram::ModelProgram(const ModelParts& parts)
    : failures(parts.failures != nullptr ? *parts.failures : m_ownFailures),
      toolkit(failures),
      files(failures, parts.separator),
      state(failures),
      window(Platform{toolkit, parts.files != nullptr ? *parts.files : files, clock, shell, dialogs,
                      parts.state != nullptr ? *parts.state : state}) {}

}  // namespace tarvane
