BUILD ?= build
JOBS ?= $(shell nproc)
# The demo application folder used by `make run`: the database and orvex.conf live here.
RUN_HOME ?= $(CURDIR)/$(BUILD)/app

.PHONY: deps build run test bench clean

deps:
	@bash scripts/deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@mkdir -p $(RUN_HOME)
	@ORVEX_HOME=$(RUN_HOME) $(BUILD)/app/orvex

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	@$(BUILD)/bench/orvex_bench

clean:
	rm -rf $(BUILD)
