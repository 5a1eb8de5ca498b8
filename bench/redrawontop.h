#pragma once
// What the form-drawing benchmarks share: one redraw per iteration of a form on top of the form
// manager's stack, under the header.

#include "forms/formheader.h"
#include "gui/formmanager.h"
#include "runtime/globals.h"

#include <benchmark/benchmark.h>

// `make` builds the form once the header is in place; `each` runs before every redraw. The form
// is taken off the stack and deleted afterwards.
template<class Make, class Each> void redrawOnTop(benchmark::State& state, Make make, Each each)
{
    FormManager* manager = FormManager::instance();
    FormHeader header;
    manager->setHeader(&header);
    Form* form = make();
    formVec.append(form);
    for (auto _ : state) {
        each();
        manager->redraw();
    }
    formVec.removeLast();
    delete form;
    manager->setHeader(nullptr);
}

template<class Make> void redrawOnTop(benchmark::State& state, Make make)
{
    redrawOnTop(state, make, [] {});
}
