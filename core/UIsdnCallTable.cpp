#include "core/UIsdnCallTable.h"
namespace orv {
void ClearIsdnCallTables() {}
}
