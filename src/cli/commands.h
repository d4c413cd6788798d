#pragma once

#include <CLI/CLI.hpp>

namespace zelbus::cli {

// Each verb of the tool adds itself to the application here.
// "box show|set".
void addBoxCommand(CLI::App& app);
void addCalcCommand(CLI::App& app);
// "db dump|export|import".
void addDbCommand(CLI::App& app);
// "doctor": the check of the way to the bus.
void addDoctorCommand(CLI::App& app);
// "fw pack|inspect|verify|upload".
void addFwCommand(CLI::App& app);
void addFwUploadCommand(CLI::App& fw);
// "fw box-update".
void addFwBoxUpdateCommand(CLI::App& fw);
void addInfoCommand(CLI::App& app);
void addListenCommand(CLI::App& app);
void addPortsCommand(CLI::App& app);
void addScanCommand(CLI::App& app);
void addScriptCommand(CLI::App& app);
// "spy list|read|write|reset".
void addSpyCommand(CLI::App& app);
// "snapshot save|diff".
void addSnapshotCommand(CLI::App& app);
// "sub get|set" and "mem read|write".
void addSubCommand(CLI::App& app);
// "trace record|cat|grep|show".
void addTraceCommand(CLI::App& app);
// "update [--yes] [--dry-run]".
void addUpdateCommand(CLI::App& app);
void addWatchCommand(CLI::App& app);

}  // namespace zelbus::cli
