#pragma once
// Commands for the official forms as PDF: fill_pdf_forms, pdf_page_count, render_pdf_page.
#include <nlohmann/json.hpp>

#include "commands/dispatcher.h"
#include "ots/app_context.h"

namespace velltax::commands {

Outcome fill_pdf_forms(nlohmann::json& args, const ots::AppContext& ctx);
Outcome pdf_page_count(nlohmann::json& args);
Outcome render_pdf_page(nlohmann::json& args, const ots::AppContext& ctx);

}  // namespace velltax::commands
