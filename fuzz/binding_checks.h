// The binding-layer fuzz target: a program of calls read from the input, run on a plug-in at its load state
// and checked against a model of the binding rule.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zova_fuzz {

// Loads a fresh copy of the plug-in (ZOVA_PLUGIN in the environment overrides the built path; the copy is unloaded
// again at the end), hands it the stand-in's resolver, and runs the input as a program: which keys the host
// answers at first, then steps that answer or unanswer a key, call a binding with arguments and a service result
// taken from the input, call HCallResolver, or call PluginEntry. After each step the keys asked for, the services
// called with their words, the result, and what the binding wrote to records it was given must be what the
// model says. Returns every difference, one per line; empty when the plug-in kept the model.
std::vector<std::string> CheckBindingProgram(std::string_view input);

}  // namespace zova_fuzz
