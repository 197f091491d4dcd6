# The Windows install tree beside the engine and the application.
