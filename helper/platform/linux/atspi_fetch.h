// The AT-SPI calls that fetch what the cache lacks, and the readers of their answers: one batch of
// pipelined calls per round of a read (atspi_cache.h plans the round).
//
// Contract: runs on the thread that runs the batch (dbus_batch.h); the answers are parsed in the
// batch's callbacks into the Fetched records, which the caller then applies to the cache.
#pragma once

#include <systemd/sd-bus.h>

#include <string>
#include <vector>

#include "platform/linux/atspi_cache.h"
#include "platform/linux/dbus_batch.h"

namespace orvel::linux_desktop {

// Adds the calls for `needs` to `batch`. `fetched` is resized to one entry per need and must stay
// in place until the batch has run.
void addFetches(CallBatch& batch, const std::vector<FetchNeed>& needs, std::vector<Fetched>& fetched);

// Adds the call that reads every cached object of the application (the cache interface's
// GetItems); the objects go to `items`, and `answered` tells whether the call was answered.
void addItemsFetch(CallBatch& batch, const std::string& busName, std::vector<CacheItem>& items, CallError& answer);

// Reads one object reference "(so)"; the path is empty for the null object.
int readObjectRef(sd_bus_message* m, std::string& bus, std::string& path);
// Reads one cache item "((so)(so)(so)iiassusau)" (the struct itself, not yet entered). Parents on
// another bus (the registry's desktop) are left empty.
int readCacheItem(sd_bus_message* m, const std::string& busName, CacheItem& item);
// Reads a state set "au" (two words, low first).
int readStates(sd_bus_message* m, StateSet& states);

}  // namespace orvel::linux_desktop
