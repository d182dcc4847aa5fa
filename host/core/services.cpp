/*
 * Passes calls that modules make through one shared table of plain functions on to whichever Host
 * an ActiveHost scope has put in `active`, and drops them while that is null.
 */
#include "host/core/services.h"

#include "host/core/host.h"

namespace host {

namespace {

Host* active = nullptr;

void nothing() {}

void trigger_key_event(uint32_t event, int32_t value) {
  if (active != nullptr) active->on_key_event(event, value);
}

void register_named_variable(void* storage, int32_t type, const char* name) {
  if (active != nullptr) active->on_register(storage, type, name);
}

void bind_named_variable(ModuleVar* var, const char* name) {
  if (active != nullptr) active->on_bind(var, name);
}

void refresh_module_variable(ModuleVar* var) {
  if (active != nullptr) active->on_refresh(var);
}

void unregister_named_variable(const char* name) {
  if (active != nullptr) active->on_unregister(name);
}

HostServices make_table() {
  HostServices table{};
  // The value-initialised table holds null in these slots; a callable no-op lets a module that
  // calls a reserved entry simply return.
  for (auto& entry : table.reserved_0_35) entry = nothing;
  table.trigger_key_event = trigger_key_event;
  table.register_named_variable = register_named_variable;
  table.reserved_38 = nothing;
  table.bind_named_variable = bind_named_variable;
  table.refresh_module_variable = refresh_module_variable;
  table.unregister_named_variable = unregister_named_variable;
  for (auto& entry : table.reserved_42_63) entry = nothing;
  return table;
}

HostServices table = make_table();

}  // namespace

HostServices* service_table() { return &table; }

// Scopes nest: entering B inside A saves A, and leaving B restores A, so they have to end in
// reverse order.
ActiveHost::ActiveHost(Host* host) : previous_(active) { active = host; }
ActiveHost::~ActiveHost() { active = previous_; }

}  // namespace host
