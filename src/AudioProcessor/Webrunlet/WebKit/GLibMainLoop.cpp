/*
 * Queues tasks on GLib's default context: post moves each task to the heap, runTask calls it, and
 * deleteTask frees it when GLib drops the source.
 */
#include "src/AudioProcessor/Webrunlet/WebKit/GLibMainLoop.h"

#include <memory>
#include <utility>

namespace webrunlet::webkit {

namespace {

using Task = std::function<void()>;

gboolean runTask(gpointer data) {
    (*static_cast<Task*>(data))();
    // Removing the source makes each task run once.
    return G_SOURCE_REMOVE;
}

void deleteTask(gpointer data) { delete static_cast<Task*>(data); }

}  // namespace

GLibMainLoop::GLibMainLoop() : loop_(g_main_loop_new(nullptr, FALSE)) {}

GLibMainLoop::~GLibMainLoop() { g_main_loop_unref(loop_); }

void GLibMainLoop::post(Task task) {
    // Idle sources of one priority run in the order they were added.
    g_idle_add_full(G_PRIORITY_DEFAULT, runTask, new Task(std::move(task)), deleteTask);
}

void GLibMainLoop::quit() { g_main_loop_quit(loop_); }

void GLibMainLoop::run() { g_main_loop_run(loop_); }

void GLibMainLoop::runPending(int rounds) {
    // Stops early at the first iteration that dispatched nothing.
    for (int i = 0; i < rounds && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
}

}  // namespace webrunlet::webkit
