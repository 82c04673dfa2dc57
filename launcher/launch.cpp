#include "launcher/launch.h"

#include "launcher/log.h"
#include "launcher/paths.h"
#include "launcher/process.h"
#include "launcher/ui.h"

namespace fs = std::filesystem;

bool startClientProcess(const fs::path& clientRoot)
{
    const fs::path program = clientRoot / kClientProgram;
    if (!existsOrThrow(program))
        return false;
    return spawnProcess(program, {program.string()}, clientRoot, false) == 0;
}

void reportClientStartFailure(const fs::path& clientRoot)
{
    logError("falha ao abrir Dornavel");
    const fs::path program = clientRoot / kClientProgram;
    std::error_code ec;
    if (fs::symlink_status(program, ec).type() == fs::file_type::not_found) {
        logError("programa do cliente nao encontrado: " + program.string());
        setUiStatus("Nao foi possivel iniciar o Dornavel.", "O programa do cliente nao esta na pasta do cliente.");
    } else {
        setUiStatus("Nao foi possivel iniciar o Dornavel.", "");
    }
    setUiButtons(true, false, true);
}

int launchClient(const LauncherOptions& options, const UpdateState& state, bool checkFailed)
{
    const bool mandatory =
        checkFailed && ((state.valid && state.generation < state.minimumGeneration) || options.requireUpdate);
    if (checkFailed && mandatory) {
        logError("Nao foi possivel verificar atualizacoes.");
        setUiStatus("Nao foi possivel conectar ao servidor de atualizacoes.",
                    "Atualizacao obrigatoria. O jogo nao sera aberto.");
        setUiButtons(true, false, true);
        return 27;
    }
    if (checkFailed) {
        logLine("INFO", "Nao foi possivel verificar atualizacoes.");
        setUiStatus("Nao foi possivel conectar ao servidor de atualizacoes.", "Voce pode jogar a versao local.");
        setUiButtons(true, true, true);
        if (options.skipLaunch)
            logLine("INFO", "skip-launch ativo; Dornavel nao sera aberto");
        return 0;
    }
    if (options.skipLaunch) {
        logLine("INFO", "skip-launch ativo; Dornavel nao sera aberto");
        return 0;
    }
    // The window was closed while the run went on (closes wait for an apply):
    // the user chose not to play.
    if (closeRequested.load() != 0) {
        logLine("INFO", "janela fechada; Dornavel nao sera aberto");
        return 0;
    }
    setUiStatus("Launching...", "");
    setUiProgress(1, 1);
    if (startClientProcess(options.clientRoot)) {
        logLine("INFO", "Dornavel iniciado");
        startUiFadeOut();
        return 0;
    }
    reportClientStartFailure(options.clientRoot);
    return 14;
}
