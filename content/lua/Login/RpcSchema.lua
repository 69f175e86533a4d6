-- The schema of the demo's remote script call: protoc -o of Rpc.proto beside this file, for pb.load.
return "\010f\010\009Rpc.proto\018\003rpc\034L\010\010ScriptCall\018\018\010\004name\024\001 \001(\009R\004name\018\022\010\006serial\024\002 \001(\013R\006serial\018\018\010\004args\024\003 \003(\009R\004argsb\006proto3"
