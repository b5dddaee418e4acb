// catalog.json: every family and every rule of a catalog as one indented JSON document, and the
// question object that the judge's rubric writes in the same form.
#pragma once

#include <span>
#include <string>

#include "platform/json/writer.hpp"
#include "zarvek-catalog/catalog.hpp"
#include "zarvek-catalog/question.hpp"

namespace zarvek_authoring {

// The whole document, ending with a line feed.
std::string write_catalog_json(const zarvek_catalog::Catalog& catalog);

// The array of rule objects, written as the value of the member the writer has just named.
void write_catalog_rule_json(platform::json::JsonWriter& writer, const zarvek_catalog::Catalog& catalog,
                             std::span<const zarvek_catalog::Rule> rules);

// The question object at the writer's current place; its keys are the judge's.
void write_question_json(const zarvek_catalog::Question& question, platform::json::JsonWriter& writer);

// The member "status" with the status's name.
void write_status_entry(platform::json::JsonWriter& writer, zarvek_catalog::Status status);

}  // namespace zarvek_authoring
