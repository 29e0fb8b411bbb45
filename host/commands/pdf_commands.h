#pragma once
// Commands for the official forms as PDF: fill_pdf_forms, pdf_page_count, render_pdf_page.
#include <nlohmann/json.hpp>

#include "commands/reply.h"
#include "ots/app_context.h"

namespace velltax::commands {

Reply fill_pdf_forms(nlohmann::json& args, const ots::AppContext& ctx);
Reply pdf_page_count(nlohmann::json& args, const ots::AppContext& ctx);
Reply render_pdf_page(nlohmann::json& args, const ots::AppContext& ctx);

}  // namespace velltax::commands
